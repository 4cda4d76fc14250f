/*
 * Keeps the Portuguese interface texts as numbered constants and passes them on under the key
 * msPortuguese. Data goes one way: from the literals into the row at compile time, then from the
 * row to FillWordRow when FillWordsPortuguese is called. Related labels are not necessarily
 * neighbours, because the position follows the common numbering and not the subject. A maintainer
 * looking for a label should therefore go by its number and not by the texts around it.
 */
#include "dialogs/words/iewords.h"
#include "dialogs/words/word_rows.h"

namespace {

// Words 0 to 145 of the Portuguese row; null: left empty.
constexpr TWordRow Words = {
    "Pré-visualizar",  // 0
    "Original",  // 1
    "Resultado",  // 2
    "OK",  // 3
    "Cancelar",  // 4
    "Bloquear pré-visualização",  // 5
    "Copiar resultado para o original",  // 6
    "Contraste",  // 7
    "Brilho",  // 8
    "Matiz",  // 9
    "Saturação",  // 10
    "Valor",  // 11
    "Cor base",  // 12
    "Nova cor",  // 13
    "Luminosidade",  // 14
    "Vermelho",  // 15
    "Verde",  // 16
    "Azul",  // 17
    "Valores do filtro",  // 18
    "Predefinições",  // 19
    "Divisor",  // 20
    "Carregar",  // 21
    "Salvar",  // 22
    "Equalização",  // 23
    "Limiar",  // 24
    "Equalizar",  // 25
    "Histograma",  // 26
    "Cinza",  // 27
    "Luz",  // 28
    "Esquerda",  // 29
    "Topo",  // 30
    "Largura",  // 31
    "Altura",  // 32
    "Cor",  // 33
    "Quantidade da imagem original",  // 34
    "Lente",  // 35
    "Refração",  // 36
    "Pré-visualização dos parâmetros",  // 37
    "Qualidade",  // 38
    "Método DCT",  // 39
    "Fator de suavização",  // 40
    "Escala de cinza",  // 41
    "Huffman ideal",  // 42
    "Tamanho original",  // 43
    "Tamanho comprimido",  // 44
    "Avançado",  // 45
    "Progressivo",  // 46
    "Compressão",  // 47
    "Índice da imagem",  // 48
    "Fotometria",  // 49
    "Informações do documento digitalizado",  // 50
    "Nome",  // 51
    "Descrição",  // 52
    "Nome da página",  // 53
    "Número da página",  // 54
    "de",  // 55
    "Posição horiz. (polegadas)",  // 56
    "Posição vert. (polegadas)",  // 57
    "Cores",  // 58
    "Transparente",  // 59
    "Cor transparente",  // 60
    "Entrelaçado",  // 61
    "Fundo",  // 62
    "Posição horiz.",  // 63
    "Posição vert.",  // 64
    "Tempo de atraso",  // 65
    "Filtro",  // 66
    "Onda",  // 67
    "Amplitude",  // 68
    "Comprimento de onda",  // 69
    "Fase",  // 70
    "Refletivo",  // 71
    "Filtro do usuário",  // 72
    "Filtros morfológicos",  // 73
    "Tamanho da janela",  // 74
    "Máximo",  // 75
    "Mínimo",  // 76
    "Abertura",  // 77
    "Fechamento",  // 78
    "Girar",  // 79
    "Inverter",  // 80
    "Horizontal",  // 81
    "Vertical",  // 82
    "Imagem no domínio da frequência",  // 83
    "Selecione a região a limpar",  // 84
    "Limpar",  // 85
    "Redefinir",  // 86
    "Animar",  // 87
    "Carregar filtro",  // 88
    "Salvar filtro",  // 89
    "Mapa de relevo",  // 90
    "Imprimir",  // 91
    "Margens",  // 92
    "polegadas",  // 93
    "Direita",  // 94
    "Base",  // 95
    "Posição",  // 96
    "Tamanho",  // 97
    "Normal",  // 98
    "Ajustar à página",  // 99
    "Esticar à página",  // 100
    "Tamanho especificado",  // 101
    "Correção gama",  // 102
    "Valor",  // 103
    "Configurar impressão",  // 104
    "Margem esquerda",  // 105
    "Margem superior",  // 106
    "Margem direita",  // 107
    "Margem inferior",  // 108
    "Local/tamanho",  // 109
    "Superior esquerdo",  // 110
    "Superior central",  // 111
    "Superior direito",  // 112
    "Centro esquerdo",  // 113
    "Centro",  // 114
    "Centro direito",  // 115
    "Inferior esquerdo",  // 116
    "Inferior central",  // 117
    "Inferior direito",  // 118
    "Close",  // 119
    "Apply",  // 120
    "Measure Units",  // 121
    "Units",  // 122
    "Rate",  // 123
    "All graphics",  // 124
    "Video for Windows",  // 125
    "Arquivo",  // 126
    "Mem",  // 127
    "Automatically updates your preview with the changes you have selected",  // 128
    "Print All",  // 129
    "Print Selected",  // 130
    "Arquivos gráficos comuns",  // 131
    "Todos os arquivos",  // 132
    "HSV",  // 133
    "HSL",  // 134
    "RGB",  // 135
    "FFT",  // 136
    "Sharpen",  // 137
    "Channels",  // 138
    "pixel",  // 139
    "quadros",  // 140
    "bit",  // 141
    "byte",  // 142
    "dpi",  // 143
    "KB",  // 144
    "Ajustar",  // 145
};

}  // namespace

// Labels that belong together may be far apart. The four sides are words 29 "Esquerda", 30 "Topo",
// 94 "Direita" and 95 "Base", while the matching margins stand together at 105 to 108 in the order
// left, top, right, bottom. Some labels also come in two forms: 56 includes the unit, "Posição
// horiz. (polegadas)", and 63 is the same label without it. Keep both forms, since a unit added to
// 63 would show wherever the plain label is wanted.
void FillWordsPortuguese()
{
    // Words and its literals have static storage, so they exist until the program ends. The row
    // passed here therefore stays valid after this function returns, which would not hold for a
    // table built as a local variable.
    FillWordRow(msPortuguese, Words);
}
