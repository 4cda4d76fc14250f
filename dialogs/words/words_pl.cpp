/*
 * Delivers the Polish interface texts as a constant row and passes it on under the key msPolish.
 * Each entry is either a text or a null pointer; a null marks a number that this row leaves empty
 * while still taking up its place, so the numbers after it stay right. The row is fixed at compile
 * time and visible in this source file alone, and FillWordsPolish hands it over whole, nulls
 * included, leaving their treatment to FillWordRow.
 */
#include "dialogs/words/iewords.h"
#include "dialogs/words/word_rows.h"

namespace {

// Words 0 to 145 of the Polish row; null: left empty.
constexpr TWordRow Words = {
    "Podgląd",  // 0
    "Oryginał",  // 1
    "Wynik",  // 2
    "OK",  // 3
    "Anuluj",  // 4
    "Zablokuj podgląd",  // 5
    "Kopiuj wynik do oryginału",  // 6
    "Kontrast",  // 7
    "Jasność",  // 8
    "Odcień",  // 9
    "Nasycenie",  // 10
    "Wartość",  // 11
    "Kolor bazowy",  // 12
    "Nowy kolor",  // 13
    "Luminancja",  // 14
    "Czerwony",  // 15
    "Zielony",  // 16
    "Niebieski",  // 17
    "Wartości filtra",  // 18
    "Ustawienia wstępne",  // 19
    "Dzielnik",  // 20
    "Wczytaj",  // 21
    "Zapisz",  // 22
    "Wyrównanie",  // 23
    "Próg",  // 24
    "Wyrównaj",  // 25
    "Histogram",  // 26
    "Szary",  // 27
    "Światło",  // 28
    "Lewo",  // 29
    "Góra",  // 30
    "Szerokość",  // 31
    "Wysokość",  // 32
    "Kolor",  // 33
    "Ilość oryginalnego obrazu",  // 34
    "Soczewka",  // 35
    "Załamanie",  // 36
    "Podgląd parametrów",  // 37
    "Jakość",  // 38
    "Metoda DCT",  // 39
    "Współczynnik wygładzania",  // 40
    "Skala szarości",  // 41
    "Optymalny Huffman",  // 42
    "Rozmiar oryginalny",  // 43
    "Rozmiar po kompresji",  // 44
    "Zaawansowane",  // 45
    "Progresywny",  // 46
    "Kompresja",  // 47
    "Indeks obrazu",  // 48
    "Fotometria",  // 49
    "Informacje o zeskanowanym dokumencie",  // 50
    "Nazwa",  // 51
    "Opis",  // 52
    "Nazwa strony",  // 53
    "Numer strony",  // 54
    "z",  // 55
    "Poz. pozioma (cale)",  // 56
    "Poz. pionowa (cale)",  // 57
    "Kolory",  // 58
    "Przezroczysty",  // 59
    "Kolor przezroczysty",  // 60
    "Z przeplotem",  // 61
    "Tło",  // 62
    "Poz. pozioma",  // 63
    "Poz. pionowa",  // 64
    "Opóźnienie",  // 65
    "Filtr",  // 66
    "Fala",  // 67
    "Amplituda",  // 68
    "Długość fali",  // 69
    "Faza",  // 70
    "Odblaskowy",  // 71
    "Filtr użytkownika",  // 72
    "Filtry morfologiczne",  // 73
    "Rozmiar okna",  // 74
    "Maksimum",  // 75
    "Minimum",  // 76
    "Otwarcie",  // 77
    "Zamknięcie",  // 78
    "Obróć",  // 79
    "Odbij",  // 80
    "Poziomo",  // 81
    "Pionowo",  // 82
    "Obraz w dziedzinie częstotliwości",  // 83
    "Zaznacz obszar do oczyszczenia",  // 84
    "Wyczyść",  // 85
    "Resetuj",  // 86
    "Animuj",  // 87
    "Wczytaj filtr",  // 88
    "Zapisz filtr",  // 89
    "Mapa wypukłości",  // 90
    "Drukuj",  // 91
    "Marginesy",  // 92
    "cale",  // 93
    "Prawo",  // 94
    "Dół",  // 95
    "Położenie",  // 96
    "Rozmiar",  // 97
    "Normalny",  // 98
    "Dopasuj do strony",  // 99
    "Rozciągnij na stronę",  // 100
    "Podany rozmiar",  // 101
    "Korekcja gamma",  // 102
    "Wartość",  // 103
    "Ustawienia wydruku",  // 104
    "Lewy margines",  // 105
    "Górny margines",  // 106
    "Prawy margines",  // 107
    "Dolny margines",  // 108
    "Położenie/rozmiar",  // 109
    "Lewy górny",  // 110
    "Środek u góry",  // 111
    "Prawy górny",  // 112
    "Środek z lewej",  // 113
    "Środek",  // 114
    "Środek z prawej",  // 115
    "Lewy dolny",  // 116
    "Środek u dołu",  // 117
    "Prawy dolny",  // 118
    "Zamknij",  // 119
    "Zastosuj",  // 120
    "Jednostki miary",  // 121
    "Jednostki",  // 122
    nullptr,  // 123
    "Wszystkie grafiki",  // 124
    "Video for Windows",  // 125
    "Plik",  // 126
    "Pamięć",  // 127
    "Automatycznie aktualizuje podgląd o wybrane zmiany",  // 128
    "Print All",  // 129
    "Print Selected",  // 130
    "Popularne pliki graficzne",  // 131
    "Wszystkie pliki",  // 132
    "HSV",  // 133
    "HSL",  // 134
    "RGB",  // 135
    "FFT",  // 136
    "Sharpen",  // 137
    "Channels",  // 138
    "piksel",  // 139
    "klatek",  // 140
    "bit",  // 141
    "bajt",  // 142
    "dpi",  // 143
    "KB",  // 144
    "Dopasuj",  // 145
};

}  // namespace

// Word 123 is the null entry of this row, and it must stay in the list as long as it has no text.
// Deleting the line would move "Wszystkie grafiki" from 124 to 123 and "Video for Windows" from
// 125 to 124, and so on to the end. To give the number a text, replace the nullptr itself rather
// than adding a line beside it.
void FillWordsPolish()
{
    // The row is passed as it stands, without a filter for the null at 123. A null pointer is not
    // the same as an empty string: code that reads Words directly has to test for it before using
    // the entry as text, since string functions such as strlen need a real pointer.
    FillWordRow(msPolish, Words);
}
