/*
 * Formats error reports and shows them through the guard's reporter, tagged with the statement
 * line last run.
 */
#include "ground/guard.h"

QString ErrorReportText(const QString& description, const QString& tag, int line) {
    return description + QStringLiteral("\r\nin ") + tag + QStringLiteral(" at line ") +
           QString::number(line) +
           QStringLiteral(
               "\r\rPlease email screenshot of this message to " BRINDLEWICK_SUPPORT_EMAIL);
}

void Guard::report(const QString& description) {
    m_reporter.showErrorReport(ErrorReportText(description, m_tag, m_currentLine));
}
