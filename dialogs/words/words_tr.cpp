/*
 * Supplies the Turkish interface texts as a constant row and passes it on under the key msTurkish.
 * The texts are narrow string literals full of letters outside ASCII, so their bytes depend on the
 * encoding this source is saved in and on the compiler's character set settings. Letters such as
 * ğ, ş, ı and İ do not exist in the Western European single-byte sets, so saving the file in one
 * of those would lose them. FillWordsTurkish passes the row on without any conversion.
 */
#include "dialogs/words/iewords.h"
#include "dialogs/words/word_rows.h"

namespace {

// Words 0 to 145 of the Turkish row; null: left empty.
constexpr TWordRow Words = {
    "Önizleme",  // 0
    "Özgün",  // 1
    "Sonuç",  // 2
    "Tamam",  // 3
    "İptal",  // 4
    "Önizlemeyi kilitle",  // 5
    "Sonucu özgüne kopyala",  // 6
    "Karşıtlık",  // 7
    "Parlaklık",  // 8
    "Renk tonu",  // 9
    "Doygunluk",  // 10
    "Değer",  // 11
    "Temel renk",  // 12
    "Yeni renk",  // 13
    "Işıklılık",  // 14
    "Kırmızı",  // 15
    "Yeşil",  // 16
    "Mavi",  // 17
    "Süzgeç değerleri",  // 18
    "Hazır ayarlar",  // 19
    "Bölen",  // 20
    "Yükle",  // 21
    "Kaydet",  // 22
    "Eşitleme",  // 23
    "Eşik",  // 24
    "Eşitle",  // 25
    "Çubuk grafik",  // 26
    "Gri",  // 27
    "Işık",  // 28
    "Sol",  // 29
    "Üst",  // 30
    "Genişlik",  // 31
    "Yükseklik",  // 32
    "Renk",  // 33
    "Özgün görüntü miktarı",  // 34
    "Mercek",  // 35
    "Kırılma",  // 36
    "Parametre önizlemesi",  // 37
    "Kalite",  // 38
    "DCT yöntemi",  // 39
    "Yumuşatma katsayısı",  // 40
    "Gri tonlama",  // 41
    "En iyi Huffman",  // 42
    "Özgün boyut",  // 43
    "Sıkıştırılmış boyut",  // 44
    "Gelişmiş",  // 45
    "Aşamalı",  // 46
    "Sıkıştırma",  // 47
    "Görüntü sırası",  // 48
    "Fotometrik",  // 49
    "Taranan belge bilgisi",  // 50
    "Ad",  // 51
    "Açıklama",  // 52
    "Sayfa adı",  // 53
    "Sayfa numarası",  // 54
    "/",  // 55
    "Yatay konum (inç)",  // 56
    "Dikey konum (inç)",  // 57
    "Renkler",  // 58
    "Saydam",  // 59
    "Saydam renk",  // 60
    "Geçmeli",  // 61
    "Arka plan",  // 62
    "Yatay konum",  // 63
    "Dikey konum",  // 64
    "Gecikme süresi",  // 65
    "Süzgeç",  // 66
    "Dalga",  // 67
    "Genlik",  // 68
    "Dalga boyu",  // 69
    "Evre",  // 70
    "Yansıtıcı",  // 71
    "Kullanıcı süzgeci",  // 72
    "Biçimsel süzgeçler",  // 73
    "Pencere boyutu",  // 74
    "En çok",  // 75
    "En az",  // 76
    "Açma",  // 77
    "Kapama",  // 78
    "Döndür",  // 79
    "Çevir",  // 80
    "Yatay",  // 81
    "Dikey",  // 82
    "Frekans alanı görüntüsü",  // 83
    "Temizlenecek bölgeyi seçin",  // 84
    "Temizle",  // 85
    "Sıfırla",  // 86
    "Canlandır",  // 87
    "Süzgeç yükle",  // 88
    "Süzgeci kaydet",  // 89
    "Kabartma haritası",  // 90
    "Yazdır",  // 91
    "Kenar boşlukları",  // 92
    "inç",  // 93
    "Sağ",  // 94
    "Alt",  // 95
    "Konum",  // 96
    "Boyut",  // 97
    "Olağan",  // 98
    "Sayfaya sığdır",  // 99
    "Sayfaya uzat",  // 100
    "Belirtilen boyut",  // 101
    "Gama düzeltmesi",  // 102
    "Değer",  // 103
    "Yazdırma ayarları",  // 104
    "Sol kenar boşluğu",  // 105
    "Üst kenar boşluğu",  // 106
    "Sağ kenar boşluğu",  // 107
    "Alt kenar boşluğu",  // 108
    "Konum/boyut",  // 109
    "Sol üst",  // 110
    "Üst orta",  // 111
    "Sağ üst",  // 112
    "Sol orta",  // 113
    "Orta",  // 114
    "Sağ orta",  // 115
    "Sol alt",  // 116
    "Alt orta",  // 117
    "Sağ alt",  // 118
    "Kapat",  // 119
    "Uygula",  // 120
    "Ölçü birimleri",  // 121
    "Birimler",  // 122
    "Oran",  // 123
    "Tüm grafikler",  // 124
    "Windows için Video",  // 125
    "Dosya",  // 126
    "Bellek",  // 127
    "Önizlemeyi seçtiğiniz değişikliklerle kendiliğinden günceller",  // 128
    "Tümünü yazdır",  // 129
    "Seçileni yazdır",  // 130
    "Yaygın grafik dosyaları",  // 131
    "Tüm dosyalar",  // 132
    "HSV",  // 133
    "HSL",  // 134
    "RGB",  // 135
    "FFT",  // 136
    "Keskinleştir",  // 137
    "Kanallar",  // 138
    "piksel",  // 139
    "kare",  // 140
    "bit",  // 141
    "bayt",  // 142
    "nokta/inç",  // 143
    "KB",  // 144
    "Sığdır",  // 145
};

}  // namespace

// A text's byte length can exceed its letter count, which matters to code that sizes buffers or
// cuts text. In UTF-8, word 28 "Işık" has four letters but six bytes, as ş and ı take two each.
// Upper and lower case need care too: Turkish pairs i with İ and ı with I, so the usual English
// case rules would change the spelling.
void FillWordsTurkish()
{
    // Numbers are matched by place and not by text, so a row may translate entries that look like
    // fixed names: word 3 is "Tamam" here and "OK" in other rows. Code should compare word
    // numbers, never the texts.
    FillWordRow(msTurkish, Words);
}
