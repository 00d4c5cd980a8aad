#include "shell/pathhelpers.h"

namespace paths {

QString FileNameOf(const QString& path, QChar separator) {
    return path.mid(path.lastIndexOf(separator) + 1);
}

QString NameWithoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) {
        return name;
    }
    return name.left(dot);
}

QString FolderOf(const QString& path, QChar separator) {
    return path.left(path.lastIndexOf(separator) + 1);
}

namespace {

// One left-to-right pass replacing each non-overlapping pair of separators by one.
void AppendWithPairsHalved(QString& out, QStringView text, QChar separator) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(text[i]);
        if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator) {
            ++i;
        }
    }
}

}  // namespace

QString NormalizeBackslashes(const QString& path, QChar separator) {
    // Most paths have nothing to change; they are returned without copying.
    const QChar doubled[] = {separator, separator};
    const bool leadingRun = !path.isEmpty() && path.front() == separator;
    if (path.indexOf(QStringView(doubled, 2), leadingRun ? 1 : 0) < 0 &&
        !(leadingRun && separator != u'/' && (path.size() == 1 || path[1] != separator))) {
        return path;
    }
    QString out;
    out.reserve(path.size() + 1);
    if (path.isEmpty() || path.front() != separator) {
        AppendWithPairsHalved(out, path, separator);
        return out;
    }
    qsizetype rest = 1;
    while (rest < path.size() && path[rest] == separator) {
        ++rest;
    }
    // "\\" marks a network path, and a lone leading backslash is made one. On Linux a single
    // leading "/" is the root and stays single; only a longer run is a prefix to keep as "//".
    const bool rootStaysSingle = separator == u'/' && rest == 1;
    out.append(separator);
    if (!rootStaysSingle) {
        out.append(separator);
    }
    AppendWithPairsHalved(out, QStringView(path).mid(rest), separator);
    return out;
}

QString JoinPath(const QString& folder, const QString& name, QChar separator) {
    return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

}  // namespace paths
