/*
 * Passes rows of words to the word table one entry at a time, and FillWordTable runs the language
 * fillers in a fixed order, English first.
 */
#include "dialogs/words/iewords.h"

#include "dialogs/words/word_rows.h"

void FillWordRow(TMsgLanguage Language, TWordRow& Words)
{
    // The highest Id is 145, so it fits uint8_t; Id 256 would wrap to 0.
    for (int32_t Id = 0; Id < MsgWordCount; ++Id)
        if (Words[Id])
            SetMsgWord(Language, static_cast<uint8_t>(Id), Words[Id]);
}

void FillWordTable()
{
    FillWordsEnglish();
    FillWordsItalian();
    FillWordsGerman();
    FillWordsSpanish();
    FillWordsFrench();
    FillWordsPortuguese();
    FillWordsGreek();
    FillWordsRussian();
    FillWordsDutch();
    FillWordsSwedish();
    FillWordsPolish();
    FillWordsJapanese();
    FillWordsCzech();
    FillWordsFinnish();
    FillWordsFarsi();
    FillWordsChinese();
    FillWordsChineseTraditional();
    FillWordsDanish();
    FillWordsTurkish();
    FillWordsKorean();
    FillWordsHungarian();
}
