/*
 * Runs pending window events once through the Qt application loop.
 */
#include "ground/yield.h"

#include <QCoreApplication>

void YieldToWindow() {
    QCoreApplication::processEvents();
}
