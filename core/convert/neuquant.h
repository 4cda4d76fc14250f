#pragma once

// NeuQuant: a self-organising network of colours that learns the picture
// from a sample of its pixels (one in "sampling factor"). Colours are kept
// times 16 while learning.

#include <cstdint>
#include <memory>
#include <array>
#include <vector>

#include "core/hyiedefs.h"

class TIEBitmap;

struct TNeuQuant {
    int32_t NetSize = 0;      // n, the palette size
    int32_t MaxNetPos = 0;    // n - 1
    int32_t InitRad = 0;      // n div 8
    int32_t InitRadius = 0;   // InitRad * 64
    int32_t AlphaDec = 0;
    int32_t SamplingFactor = 1;
    int64_t SampleCount = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // Neurons of blue, green, red, palette index.
    std::vector<std::array<int32_t, 4>> Network;
    int32_t NetIndex[256] = {};
    std::vector<int32_t> Bias;
    std::vector<int32_t> Freq;
    std::vector<int32_t> RadPower;
};

// The sampling factor for a picture of Width x Height at Quality (-1 by the
// picture size, else 0..100).
int32_t NeuQuantSamplingFactor(int32_t Width, int32_t Height, int32_t Quality);
// Trains the network on an ie24RGB Bitmap and writes its NColors colours
// into Palette.
std::unique_ptr<TNeuQuant> NeuQuantBuild(TIEBitmap* Bitmap, TRGB* Palette, int32_t Quality, int32_t NColors);
// Palette index nearest to Color; -1 when none is within distance 1000.
int32_t NeuQuantColorIndex(const TNeuQuant& Net, TRGB Color);
