/*
 * Keeps the German dialog texts in a constant array indexed by word number and sends them to the
 * word table through FillWordRow. Texts aren't unique here: words 78 and 119 are both "Schließen",
 * though the English row tells them apart as "Closing" and "Close". A word must therefore be
 * identified by its number, and an edit meant for one of the two has to be made at the right
 * place. The array itself never changes; the stored words are the only effect of running this
 * code.
 */
#include "dialogs/words/iewords.h"
#include "dialogs/words/word_rows.h"

namespace {

// Words 0 to 145 of the German row; null: left empty.
constexpr TWordRow Words = {
    "Vorschau",  // 0
    "Original",  // 1
    "Ergebnis",  // 2
    "OK",  // 3
    "Abbrechen",  // 4
    "Vorschau sperren",  // 5
    "Ergebnis ins Original kopieren",  // 6
    "Kontrast",  // 7
    "Helligkeit",  // 8
    "Farbton",  // 9
    "Sättigung",  // 10
    "Wert",  // 11
    "Grundfarbe",  // 12
    "Neue Farbe",  // 13
    "Luminanz",  // 14
    "Rot",  // 15
    "Grün",  // 16
    "Blau",  // 17
    "Filterwerte",  // 18
    "Vorgaben",  // 19
    "Teiler",  // 20
    "Laden",  // 21
    "Speichern",  // 22
    "Ausgleich",  // 23
    "Schwellenwert",  // 24
    "Ausgleichen",  // 25
    "Histogramm",  // 26
    "Grau",  // 27
    "Licht",  // 28
    "Links",  // 29
    "Oben",  // 30
    "Breite",  // 31
    "Höhe",  // 32
    "Farbe",  // 33
    "Menge des Originalbildes",  // 34
    "Linse",  // 35
    "Brechung",  // 36
    "Parametervorschau",  // 37
    "Qualität",  // 38
    "DCT-Methode",  // 39
    "Glättungsfaktor",  // 40
    "Graustufen",  // 41
    "Optimales Huffman",  // 42
    "Originalgröße",  // 43
    "Komprimierte Größe",  // 44
    "Erweitert",  // 45
    "Progressiv",  // 46
    "Komprimierung",  // 47
    "Bildindex",  // 48
    "Photometrie",  // 49
    "Info zum gescannten Dokument",  // 50
    "Name",  // 51
    "Beschreibung",  // 52
    "Seitenname",  // 53
    "Seitennummer",  // 54
    "von",  // 55
    "Horiz. Position (Zoll)",  // 56
    "Vert. Position (Zoll)",  // 57
    "Farben",  // 58
    "Transparent",  // 59
    "Transparente Farbe",  // 60
    "Interlaced",  // 61
    "Hintergrund",  // 62
    "Horiz. Position",  // 63
    "Vert. Position",  // 64
    "Verzögerung",  // 65
    "Filter",  // 66
    "Welle",  // 67
    "Amplitude",  // 68
    "Wellenlänge",  // 69
    "Phase",  // 70
    "Spiegelnd",  // 71
    "Benutzerfilter",  // 72
    "Morphologische Filter",  // 73
    "Fenstergröße",  // 74
    "Maximum",  // 75
    "Minimum",  // 76
    "Öffnen",  // 77
    "Schließen",  // 78
    "Drehen",  // 79
    "Spiegeln",  // 80
    "Horizontal",  // 81
    "Vertikal",  // 82
    "Bild im Frequenzbereich",  // 83
    "Zu bereinigenden Bereich wählen",  // 84
    "Löschen",  // 85
    "Zurücksetzen",  // 86
    "Animieren",  // 87
    "Filter laden",  // 88
    "Filter speichern",  // 89
    "Bump-Map",  // 90
    "Drucken",  // 91
    "Ränder",  // 92
    "Zoll",  // 93
    "Rechts",  // 94
    "Unten",  // 95
    "Position",  // 96
    "Größe",  // 97
    "Normal",  // 98
    "An Seite anpassen",  // 99
    "Auf Seite strecken",  // 100
    "Angegebene Größe",  // 101
    "Gammakorrektur",  // 102
    "Wert",  // 103
    "Druckeinrichtung",  // 104
    "Linker Rand",  // 105
    "Oberer Rand",  // 106
    "Rechter Rand",  // 107
    "Unterer Rand",  // 108
    "Position/Größe",  // 109
    "Oben links",  // 110
    "Oben Mitte",  // 111
    "Oben rechts",  // 112
    "Mitte links",  // 113
    "Mitte",  // 114
    "Mitte rechts",  // 115
    "Unten links",  // 116
    "Unten Mitte",  // 117
    "Unten rechts",  // 118
    "Schließen",  // 119
    "Anwenden",  // 120
    "Maßeinheiten",  // 121
    "Einheiten",  // 122
    "Rate",  // 123
    "Alle Grafiken",  // 124
    "Video for Windows",  // 125
    "Datei",  // 126
    "Speicher",  // 127
    "Aktualisiert die Vorschau automatisch mit den gewählten Änderungen",  // 128
    "Alles drucken",  // 129
    "Auswahl drucken",  // 130
    "Gängige Grafikdateien",  // 131
    "Alle Dateien",  // 132
    "HSV",  // 133
    "HSL",  // 134
    "RGB",  // 135
    "FFT",  // 136
    "Sharpen",  // 137
    "Channels",  // 138
    "Pixel",  // 139
    "Bilder",  // 140
    "Bit",  // 141
    "Byte",  // 142
    "dpi",  // 143
    "KB",  // 144
    "Einpassen",  // 145
};

}  // namespace

// If MsgWordCount grew to 147 and this row stayed as it is, it would still compile: C++ sets the
// missing last element to null, FillWordRow skips it, and German word 146 reads as the English
// one. If the count dropped to 145, the list would have too many entries and the compiler would
// reject it. A new word added at the end leaves the existing numbers unchanged.
void FillWordsGerman()
{
    // The loop behind this call stores "Vorschau" as word 0 first and "Einpassen" as word 145
    // last, with no null entry to skip in between.
    FillWordRow(msGerman, Words);
}
