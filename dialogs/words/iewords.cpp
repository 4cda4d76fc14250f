#include "dialogs/words/iewords.h"

void FillWordTable()
{
    // Nothing to fill yet: no dialog of the library shows a word so far.
}
