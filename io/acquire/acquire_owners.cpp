// The acquisition fronts of their two owners: the I/O component and the
// grid's companion each create their scanner and camera front on first use,
// with their own progress as its progress.

#include "io/acquire/iewia.h"
#include "io/component/vevuzizio.h"
#include "io/mio/vevuzizmio.h"

TIEWia* TVevuzIzIO::GetWia()
{
    if (FWia == nullptr) {
        FWia = std::make_unique<TIEWia>(this);
        FWia->OnProgress = [this](int32_t Percent) { return ReportProgress(Percent); };
    }
    return FWia.get();
}

TIEWia* TVevuzIzMIO::GetWia()
{
    if (FWia == nullptr) {
        FWia = std::make_unique<TIEWia>(this);
        FWia->OnProgress = [this](int32_t Percent) { return WiaProgress(Percent); };
    }
    return FWia.get();
}
