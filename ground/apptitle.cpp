/*
 * Keeps one process-wide application title, which starts as the product title and can be replaced,
 * and shortens titles word by word.
 */
#include "ground/apptitle.h"

namespace {
QString& StoredTitle() {
    static QString title = QString::fromLatin1(kProductTitle);
    return title;
}
}  // namespace

QString DeriveApplicationTitle(const QString& productTitle) {
    QString title = productTitle;
    // A single word over 40 characters has no space to cut at, so it stays whole.
    while (title.size() > 40) {
        const qsizetype lastSpace = title.lastIndexOf(u' ');
        if (lastSpace < 0) {
            break;
        }
        title.truncate(lastSpace);
    }
    return title;
}

const QString& ApplicationTitle() {
    return StoredTitle();
}

void SetApplicationTitle(const QString& title) {
    StoredTitle() = title;
}
