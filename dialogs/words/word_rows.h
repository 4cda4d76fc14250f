#pragma once

// What the language rows of the word table share: a row is a constant
// array of the 146 words in word-number order, UTF-8, with nullptr for a
// word the row leaves empty (it reads as the English word).

#include "core/util/word_table.h"

using TWordRow = const char* const[MsgWordCount];

// Stores the row's words in ascending word number, skipping empty ones.
void FillWordRow(TMsgLanguage Language, TWordRow& Words);
