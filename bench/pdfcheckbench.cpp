/*
 * Writes two well-formed PDFs into a temporary folder, one of 20,000 objects and one of 200,000,
 * then times the converter's check of each finished file for the given number of rounds. Each
 * round checks the small file and then the large one. The single row returned compares the large
 * file's median time against the small one's. A check that refuses either file ends the program.
 */
#include "bench/pdfcheckbench.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "converter/pdfcheck.h"

namespace bench {

namespace {

// A well-formed PDF of the given number of objects: a catalogue, then small numbers, and a
// classic cross-reference table listing each.
QByteArray PdfOfObjects(int objects) {
    QByteArray pdf = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    offsets.reserve(objects);
    for (int number = 1; number <= objects; ++number) {
        // Recorded before the object is appended, so it is the byte where "N 0 obj" begins, which
        // the table must name.
        offsets << pdf.size();
        pdf += QByteArray::number(number) + " 0 obj\n" +
               (number == 1 ? QByteArray("<</Type/Catalog>>") : QByteArray::number(number)) +
               "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    // The table counts objects + 1 entries because entry 0 is the free head; 20,000 objects give
    // "0 20001".
    pdf += "xref\n0 " + QByteArray::number(objects + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        // Each entry is 20 bytes: a 10-digit offset, then " 00000 n \n".
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<</Size " + QByteArray::number(objects + 1) + "/Root 1 0 R>>\nstartxref\n" +
           QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

double CheckMilliseconds(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    nconvert::Reason problem;
    // Only the check is timed; opening and closing the file fall outside it.
    const double ms = Milliseconds([&] { problem = nconvert::VerifyWrittenPdf(descriptor); });
    ::close(descriptor);
    if (!problem.empty()) {
        qFatal("the check refused a sound PDF: %s", problem.text.c_str());
    }
    return ms;
}

}  // namespace

QList<Row> PdfChecks(int repeats) {
    QTemporaryDir folder;
    const QString small = folder.filePath("small.pdf"), large = folder.filePath("large.pdf");
    for (const auto& [path, objects] : {std::pair{small, 20000}, std::pair{large, 200000}}) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(PdfOfObjects(objects));
    }
    QList<double> smallCheck, largeCheck;
    for (int round = 0; round < repeats; ++round) {
        smallCheck << CheckMilliseconds(small);
        largeCheck << CheckMilliseconds(large);
    }
    return {{"check a written PDF of 200,000 objects", Median(largeCheck), Median(smallCheck), "ms",
             "the check at 20,000 objects", 11}};
}

}  // namespace bench
