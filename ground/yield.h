#pragma once

// Lets the window handle what is waiting (paint, input, timers, pipes) and returns at once.
// Long operations on the window's thread call it between their steps to keep it alive.
void YieldToWindow();
