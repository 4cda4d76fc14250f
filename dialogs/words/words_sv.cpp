/*
 * Defines the Swedish interface texts as a constant row and passes it on under the key msSwedish.
 * The row is plain data with one slot per number, and the function after it does no more than pair
 * the data with its language. Since the content is fixed when the program is built, a changed text
 * takes effect after a rebuild and cannot be switched from outside at run time. The unnamed
 * namespace keeps the row out of reach of other source files, which depend on FillWordsSwedish to
 * get it.
 */
#include "dialogs/words/iewords.h"
#include "dialogs/words/word_rows.h"

namespace {

// Words 0 to 145 of the Swedish row; null: left empty.
constexpr TWordRow Words = {
    "Förhandsgranska",  // 0
    "Original",  // 1
    "Resultat",  // 2
    "OK",  // 3
    "Avbryt",  // 4
    "Lås förhandsgranskning",  // 5
    "Kopiera resultat till original",  // 6
    "Kontrast",  // 7
    "Ljusstyrka",  // 8
    "Nyans",  // 9
    "Mättnad",  // 10
    "Värde",  // 11
    "Grundfärg",  // 12
    "Ny färg",  // 13
    "Luminans",  // 14
    "Röd",  // 15
    "Grön",  // 16
    "Blå",  // 17
    "Filtervärden",  // 18
    "Förval",  // 19
    "Divisor",  // 20
    "Öppna",  // 21
    "Spara",  // 22
    "Utjämning",  // 23
    "Tröskel",  // 24
    "Utjämna",  // 25
    "Histogram",  // 26
    "Grå",  // 27
    "Ljus",  // 28
    "Vänster",  // 29
    "Överkant",  // 30
    "Bredd",  // 31
    "Höjd",  // 32
    "Färg",  // 33
    "Originalbildens mängd",  // 34
    "Lins",  // 35
    "Brytning",  // 36
    "Förhandsgranska parametrar",  // 37
    "Kvalitet",  // 38
    "DCT-metod",  // 39
    "Utjämningsfaktor",  // 40
    "Gråskala",  // 41
    "Optimal Huffman",  // 42
    "Originalstorlek",  // 43
    "Komprimerad storlek",  // 44
    "Avancerat",  // 45
    "Progressiv",  // 46
    "Komprimering",  // 47
    "Bildindex",  // 48
    "Fotometri",  // 49
    "Info om skannat dokument",  // 50
    "Namn",  // 51
    "Beskrivning",  // 52
    "Sidnamn",  // 53
    "Sidnummer",  // 54
    "av",  // 55
    "Horis. position (tum)",  // 56
    "Vert. position (tum)",  // 57
    "Färger",  // 58
    "Genomskinlig",  // 59
    "Genomskinlig färg",  // 60
    "Radflätad",  // 61
    "Bakgrund",  // 62
    "Horis. position",  // 63
    "Vert. position",  // 64
    "Fördröjning",  // 65
    "Filter",  // 66
    "Våg",  // 67
    "Amplitud",  // 68
    "Våglängd",  // 69
    "Fas",  // 70
    "Reflekterande",  // 71
    "Användarfilter",  // 72
    "Morfologiska filter",  // 73
    "Fönsterstorlek",  // 74
    "Maximum",  // 75
    "Minimum",  // 76
    "Öppning",  // 77
    "Stängning",  // 78
    "Rotera",  // 79
    "Vänd",  // 80
    "Horisontell",  // 81
    "Vertikal",  // 82
    "Bild i frekvensdomänen",  // 83
    "Välj området som ska rensas",  // 84
    "Rensa",  // 85
    "Återställ",  // 86
    "Animera",  // 87
    "Öppna filter",  // 88
    "Spara filter",  // 89
    "Reliefkarta",  // 90
    "Skriv ut",  // 91
    "Marginaler",  // 92
    "tum",  // 93
    "Höger",  // 94
    "Nederkant",  // 95
    "Position",  // 96
    "Storlek",  // 97
    "Normal",  // 98
    "Anpassa till sidan",  // 99
    "Sträck ut till sidan",  // 100
    "Angiven storlek",  // 101
    "Gamma correction",  // 102
    "Värde",  // 103
    "Print Setup",  // 104
    "Vänstermarginal",  // 105
    "Övre marginal",  // 106
    "Högermarginal",  // 107
    "Nedre marginal",  // 108
    "Placering/storlek",  // 109
    "Övre vänster",  // 110
    "Övre mitten",  // 111
    "Övre höger",  // 112
    "Mitten vänster",  // 113
    "Mitten",  // 114
    "Mitten höger",  // 115
    "Nedre vänster",  // 116
    "Nedre mitten",  // 117
    "Nedre höger",  // 118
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
    "Vanliga grafikfiler",  // 131
    "Alla filer",  // 132
    "HSV",  // 133
    "HSL",  // 134
    "RGB",  // 135
    "FFT",  // 136
    "Sharpen",  // 137
    "Channels",  // 138
    "bildpunkt",  // 139
    "bildrutor",  // 140
    "bit",  // 141
    "byte",  // 142
    "dpi",  // 143
    "KB",  // 144
    "Anpassa",  // 145
};

}  // namespace

// Similar texts serve different numbers, so a search and replace over the list is risky. Word 23
// "Utjämning" names the operation, 25 "Utjämna" is the command for it, and 40 "Utjämningsfaktor"
// is the label of a factor. In the same way 21 "Öppna" and 22 "Spara" stand alone, while 88 "Öppna
// filter" and 89 "Spara filter" name their object. Edit such an entry by its number.
void FillWordsSwedish()
{
    // A new language needs its own row and its own key in a call like this one. Copying this
    // function and changing just the row would hand the new texts over as Swedish, and the build
    // would not object.
    FillWordRow(msSwedish, Words);
}
