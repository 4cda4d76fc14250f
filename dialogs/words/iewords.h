#pragma once

// The words of the imaging dialogs.

// Stores the 146 words of each language from msEnglish to msHungarian in
// the word table (SetMsgWord); called once by the library start-up. The
// words come with the dialogs that show them: until those are part of the
// library the table is left empty, and GetMsgWord answers "".
void FillWordTable();
