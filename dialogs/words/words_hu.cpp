/*
 * Supplies the Hungarian interface texts as one constant row and passes it on under the key
 * msHungarian. A text has no name here: its position in the row is its number, so the order of the
 * entries is part of the data. Words sits in an unnamed namespace, which lets another source file
 * use the same name for its own row without a clash at link time. The row is constexpr and
 * therefore complete before any run-time initialisation, so FillWordsHungarian has no set-up to
 * wait for.
 */
#include "dialogs/words/iewords.h"
#include "dialogs/words/word_rows.h"

namespace {

// Words 0 to 145 of the Hungarian row; null: left empty.
constexpr TWordRow Words = {
    "Előnézet",  // 0
    "Eredeti",  // 1
    "Eredmény",  // 2
    "OK",  // 3
    "Mégse",  // 4
    "Előnézet zárolása",  // 5
    "Eredmény másolása az eredetibe",  // 6
    "Kontraszt",  // 7
    "Fényerő",  // 8
    "Színárnyalat",  // 9
    "Telítettség",  // 10
    "Érték",  // 11
    "Alapszín",  // 12
    "Új szín",  // 13
    "Fénysűrűség",  // 14
    "Vörös",  // 15
    "Zöld",  // 16
    "Kék",  // 17
    "Szűrőértékek",  // 18
    "Előbeállítások",  // 19
    "Osztó",  // 20
    "Betöltés",  // 21
    "Mentés",  // 22
    "Kiegyenlítés",  // 23
    "Küszöb",  // 24
    "Kiegyenlít",  // 25
    "Hisztogram",  // 26
    "Szürke",  // 27
    "Fény",  // 28
    "Bal",  // 29
    "Felső",  // 30
    "Szélesség",  // 31
    "Magasság",  // 32
    "Szín",  // 33
    "Eredeti kép mennyisége",  // 34
    "Lencse",  // 35
    "Fénytörés",  // 36
    "Paraméterek előnézete",  // 37
    "Minőség",  // 38
    "DCT módszer",  // 39
    "Simítási tényező",  // 40
    "Szürkeárnyalat",  // 41
    "Optimális Huffman",  // 42
    "Eredeti méret",  // 43
    "Tömörített méret",  // 44
    "Speciális",  // 45
    "Progresszív",  // 46
    "Tömörítés",  // 47
    "Képindex",  // 48
    "Fotometria",  // 49
    "Beolvasott dokumentum adatai",  // 50
    "Név",  // 51
    "Leírás",  // 52
    "Oldalnév",  // 53
    "Oldalszám",  // 54
    "/",  // 55
    "Vízsz. pozíció (hüvelyk)",  // 56
    "Függ. pozíció (hüvelyk)",  // 57
    "Színek",  // 58
    "Átlátszó",  // 59
    "Átlátszó szín",  // 60
    "Váltott soros",  // 61
    "Háttér",  // 62
    "Vízsz. pozíció",  // 63
    "Függ. pozíció",  // 64
    "Késleltetés",  // 65
    "Szűrő",  // 66
    "Hullám",  // 67
    "Amplitúdó",  // 68
    "Hullámhossz",  // 69
    "Fázis",  // 70
    "Tükröző",  // 71
    "Felhasználói szűrő",  // 72
    "Morfológiai szűrők",  // 73
    "Ablakméret",  // 74
    "Maximum",  // 75
    "Minimum",  // 76
    "Nyitás",  // 77
    "Zárás",  // 78
    "Forgatás",  // 79
    "Tükrözés",  // 80
    "Vízszintes",  // 81
    "Függőleges",  // 82
    "Frekvenciatartománybeli kép",  // 83
    "Jelölje ki a tisztítandó területet",  // 84
    "Törlés",  // 85
    "Visszaállítás",  // 86
    "Animálás",  // 87
    "Szűrő betöltése",  // 88
    "Szűrő mentése",  // 89
    "Domborzati térkép",  // 90
    "Nyomtatás",  // 91
    "Margók",  // 92
    "hüvelyk",  // 93
    "Jobb",  // 94
    "Alsó",  // 95
    "Pozíció",  // 96
    "Méret",  // 97
    "Normál",  // 98
    "Oldalhoz igazítás",  // 99
    "Nyújtás az oldalra",  // 100
    "Megadott méret",  // 101
    "Gammakorrekció",  // 102
    "Érték",  // 103
    "Nyomtatási beállítások",  // 104
    "Bal margó",  // 105
    "Felső margó",  // 106
    "Jobb margó",  // 107
    "Alsó margó",  // 108
    "Hely/méret",  // 109
    "Bal felső",  // 110
    "Felső közép",  // 111
    "Jobb felső",  // 112
    "Bal közép",  // 113
    "Közép",  // 114
    "Jobb közép",  // 115
    "Bal alsó",  // 116
    "Alsó közép",  // 117
    "Jobb alsó",  // 118
    "Bezárás",  // 119
    "Alkalmaz",  // 120
    "Mértékegységek",  // 121
    "Egységek",  // 122
    "Arány",  // 123
    "Minden grafika",  // 124
    "Video for Windows",  // 125
    "Fájl",  // 126
    "Mem",  // 127
    "Automatikusan frissíti az előnézetet a kiválasztott változtatásokkal",  // 128
    "Összes nyomtatása",  // 129
    "Kijelöltek nyomtatása",  // 130
    "Gyakori grafikus fájlok",  // 131
    "Minden fájl",  // 132
    "HSV",  // 133
    "HSL",  // 134
    "RGB",  // 135
    "FFT",  // 136
    "Sharpen",  // 137
    "Csatornák",  // 138
    "képpont",  // 139
    "képkocka",  // 140
    "bit",  // 141
    "bájt",  // 142
    "dpi",  // 143
    "KB",  // 144
    "Igazítás",  // 145
};

}  // namespace

// Takes no input and keeps no state, so a second call passes the same row again. The initialisers
// are matched by position: change a text in its own slot and do not take one out. Removing word 3,
// "OK", for example, would put "Mégse" in slot 3, move each later text down by one and leave slot
// 145 without "Igazítás".
void FillWordsHungarian()
{
    // The key and the row must belong to the same language. The other languages' rows have the
    // same type, TWordRow, so the compiler would accept a mismatched pair, and the Hungarian texts
    // would be handed over under another language's key.
    FillWordRow(msHungarian, Words);
}
