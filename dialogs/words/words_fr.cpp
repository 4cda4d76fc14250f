/*
 * Defines the French row and stores it through FillWordRow under msFrench. Entries have to be
 * matched to the English row by number, because similar spelling can mislead: "Luminosité" is word
 * 8, the English "Brightness", while the English "Luminosity" is word 14 and reads "Luminance"
 * here. In the same way word 140, "images", answers "frames" and not "Image index", which is 48.
 * The texts are fixed at compile time, so running the filler only copies a known list into the
 * table, in ascending order.
 */
#include "dialogs/words/iewords.h"
#include "dialogs/words/word_rows.h"

namespace {

// Words 0 to 145 of the French row; null: left empty.
constexpr TWordRow Words = {
    "Aperçu",  // 0
    "Original",  // 1
    "Résultat",  // 2
    "OK",  // 3
    "Annuler",  // 4
    "Verrouiller l'aperçu",  // 5
    "Copier le résultat dans l'original",  // 6
    "Contraste",  // 7
    "Luminosité",  // 8
    "Teinte",  // 9
    "Saturation",  // 10
    "Valeur",  // 11
    "Couleur de base",  // 12
    "Nouvelle couleur",  // 13
    "Luminance",  // 14
    "Rouge",  // 15
    "Vert",  // 16
    "Bleu",  // 17
    "Valeurs du filtre",  // 18
    "Préréglages",  // 19
    "Diviseur",  // 20
    "Charger",  // 21
    "Enregistrer",  // 22
    "Égalisation",  // 23
    "Seuil",  // 24
    "Égaliser",  // 25
    "Histogramme",  // 26
    "Gris",  // 27
    "Lumière",  // 28
    "Gauche",  // 29
    "Haut",  // 30
    "Largeur",  // 31
    "Hauteur",  // 32
    "Couleur",  // 33
    "Quantité de l'image originale",  // 34
    "Lentille",  // 35
    "Réfraction",  // 36
    "Aperçu des paramètres",  // 37
    "Qualité",  // 38
    "Méthode DCT",  // 39
    "Facteur de lissage",  // 40
    "Niveaux de gris",  // 41
    "Huffman optimal",  // 42
    "Taille originale",  // 43
    "Taille compressée",  // 44
    "Avancé",  // 45
    "Progressif",  // 46
    "Compression",  // 47
    "Index de l'image",  // 48
    "Photométrie",  // 49
    "Infos du document numérisé",  // 50
    "Nom",  // 51
    "Description",  // 52
    "Nom de la page",  // 53
    "Numéro de page",  // 54
    "sur",  // 55
    "Position horiz. (pouces)",  // 56
    "Position vert. (pouces)",  // 57
    "Couleurs",  // 58
    "Transparent",  // 59
    "Couleur transparente",  // 60
    "Entrelacé",  // 61
    "Arrière-plan",  // 62
    "Position horiz.",  // 63
    "Position vert.",  // 64
    "Délai",  // 65
    "Filtre",  // 66
    "Vague",  // 67
    "Amplitude",  // 68
    "Longueur d'onde",  // 69
    "Phase",  // 70
    "Réfléchissant",  // 71
    "Filtre utilisateur",  // 72
    "Filtres morphologiques",  // 73
    "Taille de la fenêtre",  // 74
    "Maximum",  // 75
    "Minimum",  // 76
    "Ouverture",  // 77
    "Fermeture",  // 78
    "Rotation",  // 79
    "Retourner",  // 80
    "Horizontal",  // 81
    "Vertical",  // 82
    "Image dans le domaine fréquentiel",  // 83
    "Sélectionnez la zone à nettoyer",  // 84
    "Effacer",  // 85
    "Réinitialiser",  // 86
    "Animer",  // 87
    "Charger un filtre",  // 88
    "Enregistrer le filtre",  // 89
    "Carte de relief",  // 90
    "Imprimer",  // 91
    "Marges",  // 92
    "pouces",  // 93
    "Droite",  // 94
    "Bas",  // 95
    "Position",  // 96
    "Taille",  // 97
    "Normal",  // 98
    "Ajuster à la page",  // 99
    "Étirer sur la page",  // 100
    "Taille spécifiée",  // 101
    "Correction gamma",  // 102
    "Valeur",  // 103
    "Configuration de l'impression",  // 104
    "Marge gauche",  // 105
    "Marge haute",  // 106
    "Marge droite",  // 107
    "Marge basse",  // 108
    "Position/taille",  // 109
    "En haut à gauche",  // 110
    "En haut au centre",  // 111
    "En haut à droite",  // 112
    "Au centre à gauche",  // 113
    "Centre",  // 114
    "Au centre à droite",  // 115
    "En bas à gauche",  // 116
    "En bas au centre",  // 117
    "En bas à droite",  // 118
    "Fermer",  // 119
    "Appliquer",  // 120
    "Unités de mesure",  // 121
    "Units",  // 122
    "Rate",  // 123
    "All graphics",  // 124
    "Video for Windows",  // 125
    "Fichier",  // 126
    "Mém",  // 127
    "Automatically updates your preview with the changes you have selected",  // 128
    "Print All",  // 129
    "Print Selected",  // 130
    "Fichiers graphiques courants",  // 131
    "Tous les fichiers",  // 132
    "HSV",  // 133
    "HSL",  // 134
    "RGB",  // 135
    "FFT",  // 136
    "Sharpen",  // 137
    "Channels",  // 138
    "pixel",  // 139
    "images",  // 140
    "bit",  // 141
    "octet",  // 142
    "dpi",  // 143
    "KB",  // 144
    "Ajuster",  // 145
};

}  // namespace

// Apostrophes, as in word 5 "Verrouiller l'aperçu", need no escape inside a double-quoted literal,
// but a double quote or a backslash within a text would. Words 11 and 103 are both "Valeur", and
// word 23 "Égalisation" is a separate entry from 25 "Égaliser", so a search for a text may find
// several places; check the number before changing one. Swapping two entries would compile and
// simply exchange their meanings.
void FillWordsFrench()
{
    // Words here is this file's own array, as the unnamed namespace keeps it apart from the arrays
    // of the same name elsewhere; only the FillWords function is visible to other source files.
    FillWordRow(msFrench, Words);
}
