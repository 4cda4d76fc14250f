/*
 * Carries the Finnish dialog texts and stores them under msFinnish when FillWordsFinnish is
 * called. An entry need not be a word: number 55, "of" in English, is "/" here, and it is stored
 * in the same way as the others. Texts can also be much longer than their English counterparts, as
 * with 110, "Ylhäällä vasemmalla" for "Top Left", so nothing about length can be inferred from the
 * English row. The array is read and never written, and the row filler does the storing.
 */
#include "dialogs/words/iewords.h"
#include "dialogs/words/word_rows.h"

namespace {

// Words 0 to 145 of the Finnish row; null: left empty.
constexpr TWordRow Words = {
    "Esikatselu",  // 0
    "Alkuperäinen",  // 1
    "Tulos",  // 2
    "OK",  // 3
    "Peruuta",  // 4
    "Lukitse esikatselu",  // 5
    "Kopioi tulos alkuperäiseen",  // 6
    "Kontrasti",  // 7
    "Kirkkaus",  // 8
    "Sävy",  // 9
    "Kylläisyys",  // 10
    "Arvo",  // 11
    "Perusväri",  // 12
    "Uusi väri",  // 13
    "Valoisuus",  // 14
    "Punainen",  // 15
    "Vihreä",  // 16
    "Sininen",  // 17
    "Suodattimen arvot",  // 18
    "Esiasetukset",  // 19
    "Jakaja",  // 20
    "Lataa",  // 21
    "Tallenna",  // 22
    "Tasoitus",  // 23
    "Kynnys",  // 24
    "Tasoita",  // 25
    "Histogrammi",  // 26
    "Harmaa",  // 27
    "Valo",  // 28
    "Vasen",  // 29
    "Ylä",  // 30
    "Leveys",  // 31
    "Korkeus",  // 32
    "Väri",  // 33
    "Alkuperäisen kuvan määrä",  // 34
    "Linssi",  // 35
    "Taittuminen",  // 36
    "Parametrien esikatselu",  // 37
    "Laatu",  // 38
    "DCT-menetelmä",  // 39
    "Pehmennyskerroin",  // 40
    "Harmaasävy",  // 41
    "Optimaalinen Huffman",  // 42
    "Alkuperäinen koko",  // 43
    "Pakattu koko",  // 44
    "Lisäasetukset",  // 45
    "Progressiivinen",  // 46
    "Pakkaus",  // 47
    "Kuvan indeksi",  // 48
    "Fotometria",  // 49
    "Skannatun asiakirjan tiedot",  // 50
    "Nimi",  // 51
    "Kuvaus",  // 52
    "Sivun nimi",  // 53
    "Sivunumero",  // 54
    "/",  // 55
    "Vaakasijainti (tuumaa)",  // 56
    "Pystysijainti (tuumaa)",  // 57
    "Värit",  // 58
    "Läpinäkyvä",  // 59
    "Läpinäkyvä väri",  // 60
    "Lomitettu",  // 61
    "Tausta",  // 62
    "Vaakasijainti",  // 63
    "Pystysijainti",  // 64
    "Viive",  // 65
    "Suodatin",  // 66
    "Aalto",  // 67
    "Amplitudi",  // 68
    "Aallonpituus",  // 69
    "Vaihe",  // 70
    "Heijastava",  // 71
    "Käyttäjän suodatin",  // 72
    "Morfologiset suodattimet",  // 73
    "Ikkunan koko",  // 74
    "Suurin",  // 75
    "Pienin",  // 76
    "Avaus",  // 77
    "Sulkeminen",  // 78
    "Kierrä",  // 79
    "Käännä",  // 80
    "Vaaka",  // 81
    "Pysty",  // 82
    "Taajuustason kuva",  // 83
    "Valitse puhdistettava alue",  // 84
    "Tyhjennä",  // 85
    "Palauta",  // 86
    "Animoi",  // 87
    "Lataa suodatin",  // 88
    "Tallenna suodatin",  // 89
    "Kohokarttakuva",  // 90
    "Tulosta",  // 91
    "Reunukset",  // 92
    "tuumaa",  // 93
    "Oikea",  // 94
    "Ala",  // 95
    "Sijainti",  // 96
    "Koko",  // 97
    "Normaali",  // 98
    "Sovita sivulle",  // 99
    "Venytä sivulle",  // 100
    "Määritetty koko",  // 101
    "Gammakorjaus",  // 102
    "Arvo",  // 103
    "Tulostusasetukset",  // 104
    "Vasen reunus",  // 105
    "Yläreunus",  // 106
    "Oikea reunus",  // 107
    "Alareunus",  // 108
    "Sijainti/koko",  // 109
    "Ylhäällä vasemmalla",  // 110
    "Ylhäällä keskellä",  // 111
    "Ylhäällä oikealla",  // 112
    "Keskellä vasemmalla",  // 113
    "Keskellä",  // 114
    "Keskellä oikealla",  // 115
    "Alhaalla vasemmalla",  // 116
    "Alhaalla keskellä",  // 117
    "Alhaalla oikealla",  // 118
    "Sulje",  // 119
    "Käytä",  // 120
    "Mittayksiköt",  // 121
    "Yksiköt",  // 122
    "Nopeus",  // 123
    "Kaikki grafiikka",  // 124
    "Video for Windows",  // 125
    "Tiedosto",  // 126
    "Muisti",  // 127
    "Automatically updates your preview with the changes you have selected",  // 128
    "Print All",  // 129
    "Print Selected",  // 130
    "Yleiset grafiikkatiedostot",  // 131
    "Kaikki tiedostot",  // 132
    "HSV",  // 133
    "HSL",  // 134
    "RGB",  // 135
    "FFT",  // 136
    "Sharpen",  // 137
    "Channels",  // 138
    "pikseliä",  // 139
    "kehystä",  // 140
    "bittiä",  // 141
    "tavua",  // 142
    "dpi",  // 143
    "KB",  // 144
    "Sovita",  // 145
};

}  // namespace

// Byte counts and letter counts differ widely in this row: "Läpinäkyvä", word 59, has ten letters
// but takes thirteen bytes in UTF-8, because each of its three "ä" needs two. Code that cuts or
// measures these texts by bytes could split a letter. This source file must also stay saved as
// UTF-8, since the literals are typed as plain characters and not as escapes.
void FillWordsFinnish()
{
    // Calling this again would send the same 146 texts to the same numbers, since the row is
    // constant and the index alone picks the place.
    FillWordRow(msFinnish, Words);
}
