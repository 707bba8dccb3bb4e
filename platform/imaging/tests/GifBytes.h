#pragma once
// GIF89a files written field by field from the format's blocks: header and logical screen
// descriptor, colour tables, graphic control and loop extensions, image descriptors and
// LZW data. The LZW data holds one 8-bit code per pixel (minimum code size 7) and a clear
// code every 100 pixels, so indices are below 128 and the code width never grows.

#include "TestImages.h"

#include <vector>

namespace gifbytes {

using testimg::Bytes;
using testimg::Put16;

// Size field of a colour table: 2^(field + 1) entries hold n colours.
inline int TableField(size_t n)
{
    int field = 0;
    while ((size_t(2) << field) < n)
        ++field;
    return field;
}

inline void PutTable(Bytes& b, const std::vector<COLORREF>& colours)
{
    const size_t entries = size_t(2) << TableField(colours.size());
    for (size_t i = 0; i < entries; ++i) {
        const COLORREF c = i < colours.size() ? colours[i] : 0;
        b.push_back(uint8_t(GetRValue(c)));
        b.push_back(uint8_t(GetGValue(c)));
        b.push_back(uint8_t(GetBValue(c)));
    }
}

// "GIF89a", logical screen descriptor (global table flag 0x80, colour resolution 8 bits,
// table size), background index, aspect 0, and the global table.
inline Bytes Screen(int w, int h, const std::vector<COLORREF>& global, int background = 0)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, unsigned(w));
    Put16(b, unsigned(h));
    b.push_back(uint8_t(0x80 | 0x70 | TableField(global.size())));
    b.push_back(uint8_t(background));
    b.push_back(0);
    PutTable(b, global);
    return b;
}

// Application extension "NETSCAPE2.0" with sub-block 1 and the loop count.
inline void Loop(Bytes& b, unsigned count)
{
    for (uint8_t v : {0x21, 0xFF, 11})
        b.push_back(v);
    for (const char* p = "NETSCAPE2.0"; *p; ++p)
        b.push_back(uint8_t(*p));
    for (uint8_t v : {3, 1})
        b.push_back(v);
    Put16(b, count);
    b.push_back(0);
}

// Graphic control extension: disposal method, delay in 1/100 s, transparent index (-1: none).
inline void Control(Bytes& b, int disposal, int delayCs, int transparent = -1)
{
    for (uint8_t v : {0x21, 0xF9, 4})
        b.push_back(v);
    b.push_back(uint8_t((disposal << 2) | (transparent >= 0 ? 1 : 0)));
    Put16(b, unsigned(delayCs));
    b.push_back(uint8_t(transparent >= 0 ? transparent : 0));
    b.push_back(0);
}

// Image descriptor and data. indices: w x h, rows from the top in display order; an
// interlaced image stores them in the four passes' order. local: the frame's own table.
// padding: bytes of 0 after the end-of-information code, in the data sub-blocks before the
// terminator (a decoder stops at the end code and skips them).
inline void Image(Bytes& b, int left, int top, int w, int h, const std::vector<uint8_t>& indices,
                  bool interlaced = false, const std::vector<COLORREF>& local = {}, size_t padding = 0)
{
    b.push_back(0x2C);
    Put16(b, unsigned(left));
    Put16(b, unsigned(top));
    Put16(b, unsigned(w));
    Put16(b, unsigned(h));
    b.push_back(uint8_t((local.empty() ? 0 : 0x80 | TableField(local.size())) | (interlaced ? 0x40 : 0)));
    if (!local.empty())
        PutTable(b, local);

    std::vector<int> rows;
    if (interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < h; y += step[pass])
                rows.push_back(y);
    } else {
        for (int y = 0; y < h; ++y)
            rows.push_back(y);
    }
    Bytes codes = {128};  // clear
    int sinceClear = 0;
    for (int y : rows)
        for (int x = 0; x < w; ++x) {
            if (sinceClear == 100) {
                codes.push_back(128);
                sinceClear = 0;
            }
            codes.push_back(indices[size_t(y) * size_t(w) + size_t(x)] & 0x7F);
            ++sinceClear;
        }
    codes.push_back(129);  // end of information
    codes.insert(codes.end(), padding, 0);
    b.push_back(7);        // minimum code size
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - at);
        b.push_back(uint8_t(n));
        b.insert(b.end(), codes.begin() + long(at), codes.begin() + long(at + n));
    }
    b.push_back(0);
}

// Comment extension (introducer 0x21, label 0xFE) holding n bytes of text in sub-blocks of
// at most 255 bytes, then the block terminator.
inline void Comment(Bytes& b, size_t n)
{
    b.push_back(0x21);
    b.push_back(0xFE);
    while (n > 0) {
        const size_t part = std::min<size_t>(255, n);
        b.push_back(uint8_t(part));
        b.insert(b.end(), part, uint8_t('x'));
        n -= part;
    }
    b.push_back(0);
}

inline void Trailer(Bytes& b) { b.push_back(0x3B); }

}  // namespace gifbytes
