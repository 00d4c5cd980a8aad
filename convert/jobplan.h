#pragma once

#include <QString>
#include <QStringList>

// Where one job's PDF goes and how its converter is called.
namespace jobplan {

enum class Destination { OutputFolder, SourceFolder };

// The normalised output path: the input's name with ".pdf", in the output folder or beside
// the input.
QString OutputPath(const QString& input, Destination destination, const QString& outputFolder);

// The converter's command line as one text, every path in double quotes.
QString CommandLineText(const QString& converter, const QString& output, const QString& input);

// The same command as the argument list the converter is started with.
QStringList ConverterArguments(const QString& output, const QString& input);

}  // namespace jobplan
