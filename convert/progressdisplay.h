#pragma once

#include <QString>

// What the runner and the conversion run need of a progress bar: a text and a value.
class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual double value() const = 0;
    virtual void setValue(double value) = 0;
};
