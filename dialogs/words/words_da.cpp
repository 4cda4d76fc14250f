/*
 * Supplies the Danish row of the word table. The texts are compile-time constants, and
 * FillWordsDanish passes the whole array to FillWordRow, which stores the entries by their index.
 * Two numbers can carry the same text, as 11 and 103 do with "Værdi", yet they remain separate
 * words: changing one leaves the other as it is. In UTF-8 a letter such as "ø" takes two bytes, so
 * a text's byte length can exceed its letter count; "Rød" has three letters and four bytes.
 */
#include "dialogs/words/iewords.h"
#include "dialogs/words/word_rows.h"

namespace {

// Words 0 to 145 of the Danish row; null: left empty.
constexpr TWordRow Words = {
    "Eksempel",  // 0
    "Original",  // 1
    "Resultat",  // 2
    "OK",  // 3
    "Annuller",  // 4
    "Lås eksempel",  // 5
    "Kopiér resultat til original",  // 6
    "Kontrast",  // 7
    "Lysstyrke",  // 8
    "Nuance",  // 9
    "Mætning",  // 10
    "Værdi",  // 11
    "Grundfarve",  // 12
    "Ny farve",  // 13
    "Luminans",  // 14
    "Rød",  // 15
    "Grøn",  // 16
    "Blå",  // 17
    "Filterværdier",  // 18
    "Forudindstillinger",  // 19
    "Divisor",  // 20
    "Indlæs",  // 21
    "Gem",  // 22
    "Udligning",  // 23
    "Tærskel",  // 24
    "Udlign",  // 25
    "Histogram",  // 26
    "Grå",  // 27
    "Lys",  // 28
    "Venstre",  // 29
    "Top",  // 30
    "Bredde",  // 31
    "Højde",  // 32
    "Farve",  // 33
    "Mængde af originalbillede",  // 34
    "Linse",  // 35
    "Brydning",  // 36
    "Eksempel på parametre",  // 37
    "Kvalitet",  // 38
    "DCT-metode",  // 39
    "Udjævningsfaktor",  // 40
    "Gråtoner",  // 41
    "Optimal Huffman",  // 42
    "Originalstørrelse",  // 43
    "Komprimeret størrelse",  // 44
    "Avanceret",  // 45
    "Progressiv",  // 46
    "Komprimering",  // 47
    "Billedindeks",  // 48
    "Fotometri",  // 49
    "Info om scannet dokument",  // 50
    "Navn",  // 51
    "Beskrivelse",  // 52
    "Sidenavn",  // 53
    "Sidenummer",  // 54
    "af",  // 55
    "Vandr. position (tommer)",  // 56
    "Lodr. position (tommer)",  // 57
    "Farver",  // 58
    "Gennemsigtig",  // 59
    "Gennemsigtig farve",  // 60
    "Interlaced",  // 61
    "Baggrund",  // 62
    "Vandr. position",  // 63
    "Lodr. position",  // 64
    "Forsinkelse",  // 65
    "Filter",  // 66
    "Bølge",  // 67
    "Amplitude",  // 68
    "Bølgelængde",  // 69
    "Fase",  // 70
    "Reflekterende",  // 71
    "Brugerfilter",  // 72
    "Morfologiske filtre",  // 73
    "Vinduesstørrelse",  // 74
    "Maksimum",  // 75
    "Minimum",  // 76
    "Åbning",  // 77
    "Lukning",  // 78
    "Rotér",  // 79
    "Vend",  // 80
    "Vandret",  // 81
    "Lodret",  // 82
    "Billede i frekvensdomænet",  // 83
    "Vælg området, der skal renses",  // 84
    "Ryd",  // 85
    "Nulstil",  // 86
    "Animér",  // 87
    "Indlæs filter",  // 88
    "Gem filter",  // 89
    "Relief-kort",  // 90
    "Udskriv",  // 91
    "Margener",  // 92
    "tommer",  // 93
    "Højre",  // 94
    "Bund",  // 95
    "Position",  // 96
    "Størrelse",  // 97
    "Normal",  // 98
    "Tilpas til side",  // 99
    "Stræk til side",  // 100
    "Angivet størrelse",  // 101
    "Gamma correction",  // 102
    "Værdi",  // 103
    "Print Setup",  // 104
    "Venstre margen",  // 105
    "Topmargen",  // 106
    "Højre margen",  // 107
    "Bundmargen",  // 108
    "Placering/størrelse",  // 109
    "Øverst til venstre",  // 110
    "Øverst i midten",  // 111
    "Øverst til højre",  // 112
    "Midt til venstre",  // 113
    "Midte",  // 114
    "Midt til højre",  // 115
    "Nederst til venstre",  // 116
    "Nederst i midten",  // 117
    "Nederst til højre",  // 118
    "Close",  // 119
    "Apply",  // 120
    "Measure Units",  // 121
    "Units",  // 122
    "Rate",  // 123
    "All graphics",  // 124
    "Video for Windows",  // 125
    "File",  // 126
    "Mem",  // 127
    "Automatically updates your preview with the changes you have selected",  // 128
    "Print All",  // 129
    "Print Selected",  // 130
    "Almindelige grafikfiler",  // 131
    "Alle filer",  // 132
    "HSV",  // 133
    "HSL",  // 134
    "RGB",  // 135
    "FFT",  // 136
    "Sharpen",  // 137
    "Channels",  // 138
    "pixel",  // 139
    "frames",  // 140
    "bit",  // 141
    "byte",  // 142
    "dpi",  // 143
    "KB",  // 144
    "Fit",  // 145
};

}  // namespace

// The array is initialized at compile time, so the filler doesn't depend on the order in which
// source files are initialized at start-up. Each entry needs its own comma, because C++ joins
// adjacent string literals: dropping the comma after "Rød" would still compile, but word 15 would
// become "RødGrøn", "Blå" would move to 16, and the last place, 145, would be null and so be
// skipped.
void FillWordsDanish()
{
    // Words is passed by reference with its length as part of the type, so an array of another
    // size wouldn't compile and no separate count has to be handed over.
    FillWordRow(msDanish, Words);
}
