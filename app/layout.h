#pragma once

#include <QRect>

// Control positions are given in twips; 15 twips make one logical pixel at 96 dpi.
inline constexpr int kTwipsPerPixel = 15;

inline int TwipsToPixels(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                 TwipsToPixels(height));
}
