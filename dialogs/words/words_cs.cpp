/*
 * Holds the Czech texts of the imaging dialogs in one constant array and hands it to the shared
 * row filler under msCzech. A text's place in the array is its word number, so the place alone
 * decides which English word it answers: place 4, "Storno", stands for "Cancel". The numbers
 * beside the entries are comments that the compiler doesn't check. The array's name is private to
 * this source file, which lets the other language files call theirs Words as well. Nothing reaches
 * the word table until FillWordsCzech runs.
 */
#include "dialogs/words/iewords.h"
#include "dialogs/words/word_rows.h"

namespace {

// Words 0 to 145 of the Czech row; null: left empty.
constexpr TWordRow Words = {
    "Náhled",  // 0
    "Originál",  // 1
    "Výsledek",  // 2
    "OK",  // 3
    "Storno",  // 4
    "Zamknout náhled",  // 5
    "Kopírovat výsledek do originálu",  // 6
    "Kontrast",  // 7
    "Jas",  // 8
    "Odstín",  // 9
    "Sytost",  // 10
    "Hodnota",  // 11
    "Základní barva",  // 12
    "Nová barva",  // 13
    "Světelnost",  // 14
    "Červená",  // 15
    "Zelená",  // 16
    "Modrá",  // 17
    "Hodnoty filtru",  // 18
    "Předvolby",  // 19
    "Dělitel",  // 20
    "Načíst",  // 21
    "Uložit",  // 22
    "Vyrovnání",  // 23
    "Práh",  // 24
    "Vyrovnat",  // 25
    "Histogram",  // 26
    "Šedá",  // 27
    "Světlo",  // 28
    "Vlevo",  // 29
    "Nahoře",  // 30
    "Šířka",  // 31
    "Výška",  // 32
    "Barva",  // 33
    "Množství původního obrázku",  // 34
    "Čočka",  // 35
    "Lom",  // 36
    "Náhled parametrů",  // 37
    "Kvalita",  // 38
    "Metoda DCT",  // 39
    "Faktor vyhlazení",  // 40
    "Stupně šedi",  // 41
    "Optimální Huffman",  // 42
    "Původní velikost",  // 43
    "Komprimovaná velikost",  // 44
    "Upřesnit",  // 45
    "Progresivní",  // 46
    "Komprese",  // 47
    "Index obrázku",  // 48
    "Fotometrie",  // 49
    "Informace o naskenovaném dokumentu",  // 50
    "Název",  // 51
    "Popis",  // 52
    "Název stránky",  // 53
    "Číslo stránky",  // 54
    "z",  // 55
    "Vodor. pozice (palce)",  // 56
    "Svislá pozice (palce)",  // 57
    "Barvy",  // 58
    "Průhledný",  // 59
    "Průhledná barva",  // 60
    "Prokládaný",  // 61
    "Pozadí",  // 62
    "Vodor. pozice",  // 63
    "Svislá pozice",  // 64
    "Zpoždění",  // 65
    "Filtr",  // 66
    "Vlna",  // 67
    "Amplituda",  // 68
    "Vlnová délka",  // 69
    "Fáze",  // 70
    "Odrazivý",  // 71
    "Uživatelský filtr",  // 72
    "Morfologické filtry",  // 73
    "Velikost okna",  // 74
    "Maximum",  // 75
    "Minimum",  // 76
    "Otevření",  // 77
    "Uzavření",  // 78
    "Otočit",  // 79
    "Převrátit",  // 80
    "Vodorovně",  // 81
    "Svisle",  // 82
    "Obraz ve frekvenční oblasti",  // 83
    "Vyberte oblast k vyčištění",  // 84
    "Vymazat",  // 85
    "Obnovit",  // 86
    "Animovat",  // 87
    "Načíst filtr",  // 88
    "Uložit filtr",  // 89
    "Reliéfní mapa",  // 90
    "Tisk",  // 91
    "Okraje",  // 92
    "palce",  // 93
    "Vpravo",  // 94
    "Dole",  // 95
    "Pozice",  // 96
    "Velikost",  // 97
    "Normální",  // 98
    "Přizpůsobit stránce",  // 99
    "Roztáhnout na stránku",  // 100
    "Zadaná velikost",  // 101
    "Korekce gama",  // 102
    "Hodnota",  // 103
    "Nastavení tisku",  // 104
    "Levý okraj",  // 105
    "Horní okraj",  // 106
    "Pravý okraj",  // 107
    "Dolní okraj",  // 108
    "Umístění/velikost",  // 109
    "Vlevo nahoře",  // 110
    "Uprostřed nahoře",  // 111
    "Vpravo nahoře",  // 112
    "Vlevo uprostřed",  // 113
    "Uprostřed",  // 114
    "Vpravo uprostřed",  // 115
    "Vlevo dole",  // 116
    "Uprostřed dole",  // 117
    "Vpravo dole",  // 118
    "Zavřít",  // 119
    "Použít",  // 120
    "Měrné jednotky",  // 121
    "Jednotky",  // 122
    "Rate",  // 123
    "All graphics",  // 124
    "Video for Windows",  // 125
    "Soubor",  // 126
    "Paměť",  // 127
    "Automatically updates your preview with the changes you have selected",  // 128
    "Print All",  // 129
    "Print Selected",  // 130
    "Běžné grafické soubory",  // 131
    "Všechny soubory",  // 132
    "HSV",  // 133
    "HSL",  // 134
    "RGB",  // 135
    "FFT",  // 136
    "Sharpen",  // 137
    "Channels",  // 138
    "pixel",  // 139
    "snímků",  // 140
    "bit",  // 141
    "bajt",  // 142
    "dpi",  // 143
    "KB",  // 144
    "Přizpůsobit",  // 145
};

}  // namespace

// No entry in this row is null, so one call leads to 146 SetMsgWord calls, from word 0 "Náhled" to
// word 145 "Přizpůsobit". Deleting an entry in the middle would move the later texts down by one
// number: without "Storno", the text "Zamknout náhled" would be stored as word 4 instead of 5. To
// leave a word empty, put nullptr in its place and keep the line.
void FillWordsCzech()
{
    // The constant must name the language of the row above, since FillWordRow can't tell Czech
    // text from any other and stores it under whatever language it is given.
    FillWordRow(msCzech, Words);
}
