#include "convert/progressbar.h"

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
