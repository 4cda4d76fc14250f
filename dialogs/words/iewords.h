#pragma once

// The words of the imaging dialogs: the rows msEnglish to msHungarian of
// the word table (core/util/word_table.h), 146 words each, UTF-8.

// Stores every row (SetMsgWord) in the order of the fillers below; called
// once by the library start-up before any dialog can run.
void FillWordTable();

// One filler per language; each stores its row in ascending word number.
void FillWordsEnglish();
void FillWordsItalian();
void FillWordsGerman();
void FillWordsSpanish();
void FillWordsFrench();
void FillWordsPortuguese();
void FillWordsGreek();
void FillWordsRussian();
void FillWordsDutch();
void FillWordsSwedish();
void FillWordsPolish();  // leaves word 123 ("Rate") empty
void FillWordsJapanese();
void FillWordsCzech();
void FillWordsFinnish();
void FillWordsFarsi();
void FillWordsChinese();
void FillWordsChineseTraditional();
void FillWordsDanish();
void FillWordsTurkish();
void FillWordsKorean();
void FillWordsHungarian();
