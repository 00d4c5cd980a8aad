/*
 * A QProgressBar that paints itself: a rounded frame, a highlighted chunk for the share done, and
 * the caption centred across both. setValue keeps the run's fractional value, while the base bar
 * holds the rounded, clamped one that paintEvent turns into the chunk's width. paintEvent asks
 * fittedText for the caption, which shortens only the file name inside it when the whole text is
 * wider than the bar.
 */
#include "convert/progressbar.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

CaptionProgressBar::CaptionProgressBar(QWidget* parent) : QProgressBar(parent) {
    setObjectName(QStringLiteral("ProgressBar1"));
    setRange(0, 100);
    QProgressBar::setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setFormat(QStringLiteral("Progress Bar"));
}

void CaptionProgressBar::setValue(double value) {
    m_value = value;
    // Rounded, then clamped: 99.6 shows as 100, and -3 or 140 show as 0 and 100, while value()
    // still returns 99.6, -3 or 140.
    QProgressBar::setValue(std::clamp(int(std::lround(value)), minimum(), maximum()));
}

QString CaptionProgressBar::fittedText() const {
    const QString caption = text();
    const QFontMetrics metrics = fontMetrics();
    // Leaves 8 pixels of margin, split between both sides by the centred text.
    const int room = width() - 8;
    if (metrics.horizontalAdvance(caption) <= room) {
        return caption;
    }
    const QString prefix = QStringLiteral("Processing: ");
    const QString wait = QStringLiteral(", Please wait.. ");
    const qsizetype nameStart = caption.startsWith(prefix) ? prefix.size() : 0;
    qsizetype nameEnd = caption.lastIndexOf(wait);
    // When ", Please wait.. " is not found, lastIndexOf gives -1, so the name runs to the end of
    // the caption.
    if (nameEnd < nameStart) {
        nameEnd = caption.size();
    }
    const QString before = caption.left(nameStart);
    const QString after = caption.mid(nameEnd);
    const int nameRoom =
        room - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(after);
    return before +
           metrics.elidedText(caption.mid(nameStart, nameEnd - nameStart), Qt::ElideMiddle,
                              qMax(nameRoom, 0)) +
           after;
}

void CaptionProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel antialiased outline on pixel centres, so it stays
    // sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr qreal kRadius = 3;
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(frame, kRadius, kRadius);

    // Worked from the base bar's rounded value: 40 of 0..100 gives 0.4 and a chunk 40% of the
    // inner width. An empty range gives 0 and no chunk.
    const qreal share = maximum() > minimum()
                            ? qreal(QProgressBar::value() - minimum()) / (maximum() - minimum())
                            : 0;
    QRectF chunk = frame.adjusted(1.5, 1.5, -1.5, -1.5);
    chunk.setWidth(chunk.width() * share);
    if (share > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(chunk, kRadius - 1, kRadius - 1);
    }

    // The text reads in the highlight's own text colour where the chunk lies under it.
    const QString caption = fittedText();
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter, caption);
    if (share > 0) {
        painter.setClipRect(chunk);
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(rect(), Qt::AlignCenter, caption);
    }
}
