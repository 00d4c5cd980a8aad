#pragma once

#include <QProgressBar>

#include "convert/progressdisplay.h"

// The conversion's progress bar, "ProgressBar1". Its text is shown exactly as set: a file name
// holding "%p" or "%v" must not turn into a number.
class CaptionProgressBar : public QProgressBar, public ProgressDisplay {
    Q_OBJECT
public:
    explicit CaptionProgressBar(QWidget* parent = nullptr);

    QString text() const override { return format(); }
    // The text is also the bar's accessible name, so that a screen reader says which file is
    // being converted.
    void setText(const QString& text) override {
        setFormat(text);
        setAccessibleName(text);
        emit textChanged(text);
    }
    // The text as it fits the bar's width: a long file name is shortened in its middle, so that
    // "Processing: " before it and ", Please wait.. N" after it stay whole.
    QString fittedText() const;
    // Keeps the real value the run computed; the bar shows it rounded and held within 0..100.
    double value() const override { return m_value; }
    void setValue(double value) override;

signals:
    void textChanged(const QString& text);

protected:
    // A flat bar with its text centred on it, in any style. It is repainted for every file of a
    // batch, so it is kept far cheaper than the styles' gradients.
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0;
};
