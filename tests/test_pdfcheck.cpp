// The converter's last look at a PDF before it replaces the earlier one: a file whose writer saw
// no error may still be cut short or point its table at the wrong places.
#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>

#include "converter/pdfcheck.h"
#include "convertertesting.h"
#include "testsupport.h"

using convertertesting::Convert;
using namespace testsupport;

namespace {

// What the check says of a file holding these bytes; empty when it passes.
QString CheckOf(const QString& path, const QByteArray& bytes) {
    WriteFile(path, bytes);
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    const nconvert::Reason problem = nconvert::VerifyWrittenPdf(descriptor);
    ::close(descriptor);
    return QString::fromStdString(problem.text);
}

// Where the entry of object number starts in the file's one table section, "0 COUNT".
qsizetype EntryOf(const QByteArray& pdf, int number) {
    const qsizetype entries = pdf.indexOf('\n', pdf.lastIndexOf("\nxref\n") + 6) + 1;
    return entries + 20 * number;
}

}  // namespace

class PdfCheckTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QByteArray m_sound;

private slots:
    void initTestCase() {
        const QString input = m_folder.filePath("three.ps");
        WriteFile(input, PostScriptPages(3));
        QCOMPARE(Convert(m_folder.filePath("three.pdf"), input).exitCode, 0);
        m_sound = ReadFile(m_folder.filePath("three.pdf"));
        QVERIFY(m_sound.contains("\nxref\n"));
    }

    void onlyWholePdfsPass_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        const QString incomplete = QStringLiteral("the PDF was left incomplete");
        QByteArray shifted = m_sound;
        const qsizetype entry = EntryOf(shifted, 3);
        shifted.replace(
            entry, 10,
            QByteArray::number(shifted.mid(entry, 10).toLongLong() + 1).rightJustified(10, '0'));
        QByteArray cutEntry = m_sound;
        cutEntry.truncate(EntryOf(cutEntry, 3) + 12);
        cutEntry += "\ntrailer\n<</Root 1 0 R>>\nstartxref\n" +
                    QByteArray::number(cutEntry.lastIndexOf("\nxref") + 1) + "\n%%EOF\n";
        QTest::newRow("as written") << m_sound << QString();
        QTest::newRow("empty") << QByteArray() << QStringLiteral("the PDF is empty");
        QTest::newRow("cut in half") << m_sound.left(m_sound.size() / 2) << incomplete;
        QTest::newRow("no end mark") << m_sound.left(m_sound.lastIndexOf("%%EOF")) << incomplete;
        QTest::newRow("an entry one byte off") << shifted << incomplete;
        QTest::newRow("table ends inside an entry") << cutEntry << incomplete;
        QTest::newRow("not a PDF") << QByteArray("%!PS\nshowpage\n") << incomplete;
    }
    void onlyWholePdfsPass() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        QCOMPARE(CheckOf(m_folder.filePath("checked.pdf"), bytes), problem);
    }
};

QTEST_GUILESS_MAIN(PdfCheckTest)
#include "test_pdfcheck.moc"
