#pragma once

// A memo's text for the text benchmarks: words of a few letters, a line
// break every twelfth word, and two formats beside the default one (format
// indexes 1 and 2 on every fourth and eighth word of a line).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

inline std::u32string MemoText(size_t Length, std::vector<int32_t>& Indices)
{
    std::u32string Text;
    Indices.clear();
    for (int I = 0; Text.size() < Length; ++I) {
        const std::u32string Word = (I % 12 == 11) ? U"\n" : U"word" + std::u32string(1, char32_t('a' + I % 7)) + U" ";
        for (char32_t C : Word) {
            Text += C;
            Indices.push_back(I % 12 == 3 ? 1 : (I % 12 == 7 ? 2 : 0));
        }
    }
    Text.resize(Length);
    Indices.resize(Length);
    return Text;
}

}  // namespace bench
