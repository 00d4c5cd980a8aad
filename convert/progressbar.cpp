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
    QProgressBar::setValue(std::clamp(int(std::lround(value)), minimum(), maximum()));
}

void CaptionProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr qreal kRadius = 3;
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(frame, kRadius, kRadius);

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
    const QString caption = text();
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter, caption);
    if (share > 0) {
        painter.setClipRect(chunk);
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(rect(), Qt::AlignCenter, caption);
    }
}
