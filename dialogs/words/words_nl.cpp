/*
 * Provides the Dutch interface texts as a fixed row of numbered words and passes them on under the
 * key msDutch. The numbering is shared with the other language rows: a given number stands for the
 * same label in each of them, so an entry can be checked by comparing it with the same number in
 * another language. The data is constant and local to this source file, and FillWordsDutch is the
 * one step that makes it available outside. A reordering here would change labels without changing
 * any code that asks for them.
 */
#include "dialogs/words/iewords.h"
#include "dialogs/words/word_rows.h"

namespace {

// Words 0 to 145 of the Dutch row; null: left empty.
constexpr TWordRow Words = {
    "Voorbeeld",  // 0
    "Origineel",  // 1
    "Resultaat",  // 2
    "OK",  // 3
    "Annuleren",  // 4
    "Voorbeeld vergrendelen",  // 5
    "Resultaat naar origineel kopiëren",  // 6
    "Contrast",  // 7
    "Helderheid",  // 8
    "Tint",  // 9
    "Verzadiging",  // 10
    "Waarde",  // 11
    "Basiskleur",  // 12
    "Nieuwe kleur",  // 13
    "Lichtsterkte",  // 14
    "Rood",  // 15
    "Groen",  // 16
    "Blauw",  // 17
    "Filterwaarden",  // 18
    "Voorinstellingen",  // 19
    "Deler",  // 20
    "Laden",  // 21
    "Opslaan",  // 22
    "Egalisatie",  // 23
    "Drempel",  // 24
    "Egaliseren",  // 25
    "Histogram",  // 26
    "Grijs",  // 27
    "Licht",  // 28
    "Links",  // 29
    "Boven",  // 30
    "Breedte",  // 31
    "Hoogte",  // 32
    "Kleur",  // 33
    "Hoeveelheid originele afbeelding",  // 34
    "Lens",  // 35
    "Breking",  // 36
    "Parametervoorbeeld",  // 37
    "Kwaliteit",  // 38
    "DCT-methode",  // 39
    "Afvlakfactor",  // 40
    "Grijswaarden",  // 41
    "Optimale Huffman",  // 42
    "Oorspronkelijke grootte",  // 43
    "Gecomprimeerde grootte",  // 44
    "Geavanceerd",  // 45
    "Progressief",  // 46
    "Compressie",  // 47
    "Afbeeldingsindex",  // 48
    "Fotometrie",  // 49
    "Info gescand document",  // 50
    "Naam",  // 51
    "Beschrijving",  // 52
    "Paginanaam",  // 53
    "Paginanummer",  // 54
    "van",  // 55
    "Horiz. positie (inch)",  // 56
    "Vert. positie (inch)",  // 57
    "Kleuren",  // 58
    "Transparant",  // 59
    "Transparante kleur",  // 60
    "Geïnterlinieerd",  // 61
    "Achtergrond",  // 62
    "Horiz. positie",  // 63
    "Vert. positie",  // 64
    "Vertraging",  // 65
    "Filter",  // 66
    "Golf",  // 67
    "Amplitude",  // 68
    "Golflengte",  // 69
    "Fase",  // 70
    "Reflecterend",  // 71
    "Gebruikersfilter",  // 72
    "Morfologische filters",  // 73
    "Venstergrootte",  // 74
    "Maximum",  // 75
    "Minimum",  // 76
    "Opening",  // 77
    "Sluiting",  // 78
    "Roteren",  // 79
    "Spiegelen",  // 80
    "Horizontaal",  // 81
    "Verticaal",  // 82
    "Afbeelding in frequentiedomein",  // 83
    "Selecteer het gebied om op te schonen",  // 84
    "Wissen",  // 85
    "Herstellen",  // 86
    "Animeren",  // 87
    "Filter laden",  // 88
    "Filter opslaan",  // 89
    "Reliëfkaart",  // 90
    "Afdrukken",  // 91
    "Marges",  // 92
    "inch",  // 93
    "Rechts",  // 94
    "Onder",  // 95
    "Positie",  // 96
    "Grootte",  // 97
    "Normaal",  // 98
    "Aan pagina aanpassen",  // 99
    "Uitrekken tot pagina",  // 100
    "Opgegeven grootte",  // 101
    "Gammacorrectie",  // 102
    "Waarde",  // 103
    "Afdrukinstellingen",  // 104
    "Linkermarge",  // 105
    "Bovenmarge",  // 106
    "Rechtermarge",  // 107
    "Ondermarge",  // 108
    "Plaats/grootte",  // 109
    "Linksboven",  // 110
    "Midden boven",  // 111
    "Rechtsboven",  // 112
    "Midden links",  // 113
    "Midden",  // 114
    "Midden rechts",  // 115
    "Linksonder",  // 116
    "Midden onder",  // 117
    "Rechtsonder",  // 118
    "Close",  // 119
    "Apply",  // 120
    "Measure Units",  // 121
    "Units",  // 122
    "Rate",  // 123
    "All graphics",  // 124
    "Video for Windows",  // 125
    "Bestand",  // 126
    "Geh",  // 127
    "Automatically updates your preview with the changes you have selected",  // 128
    "Print All",  // 129
    "Print Selected",  // 130
    "Gangbare afbeeldingsbestanden",  // 131
    "Alle bestanden",  // 132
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
    "Passend",  // 145
};

}  // namespace

// Groups of neighbouring words have an inner order that must survive an edit. Words 110 to 118
// name nine places on a page, row by row from the top and left to right within a row, so a place
// is 110 + 3 * row + column counted from zero. Middle row, right column gives 110 + 3 + 2 = 115,
// "Midden rechts". Swapping two of them would label a place with the wrong name.
void FillWordsDutch()
{
    // Words is a constant, so this call cannot alter the source texts, and calling again starts
    // from the same data. The key has to stay msDutch, since nothing in the row would reveal a
    // wrong one.
    FillWordRow(msDutch, Words);
}
