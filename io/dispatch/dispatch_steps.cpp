/*
 * Shared endings and registry read and write steps that pass their outcome on in Aborting: the
 * loaders clear it before DispatchRead, and DispatchAfterRead then tests it.
 */
#include "io/dispatch/dispatch_internal.h"

void DispatchFail(TVevuzIzIO& IO)
{
    IO.Aborting = true;
    IO.DoFinishWork();
}

void DispatchLoadFail(TVevuzIzIO& IO)
{
    // Emptied before the notification, so that its receiver no longer finds the previous picture.
    IO.EmptyAfterFailedLoad();
    DispatchFail(IO);
}

void DispatchLoadRefused(TVevuzIzIO& IO)
{
    IO.Aborting = true;
    IO.EmptyAfterFailedLoad();
}

void DispatchRead(TVevuzIzIO& IO, const TIEFileFormatInfo& Entry, TStream* Stream)
{
    TIEProgressRecord Progress = IO.MakeProgressRecord();
    // A previous picture's transparency must not survive into this one.
    IO.IEBitmap->RemoveAlphaChannel(false, 0);
    IO.RunPictureReader([&] { Entry.ReadFunction(Stream, IO.IEBitmap, *IO.Params, false, Progress); });
}

void DispatchAfterRead(TVevuzIzIO& IO)
{
    if (!IO.Aborting) {
        if (IO.AutoAdjustDPI)
            IO.AdjustDpi();
        IO.SyncViewDpi();
    }
    IO.UpdateView();
}

bool DispatchConvertForWriter(TVevuzIzIO& IO)
{
    const TIEPixelFormat Format = IO.IEBitmap->GetPixelFormat();
    // For ie1g and ie24RGB the test stops early and nothing is touched; otherwise the component's
    // own bitmap is converted, not a copy.
    return Format == ie1g || Format == ie24RGB || IO.IEBitmap->SetPixelFormat(ie24RGB);
}

void DispatchWrite(TVevuzIzIO& IO, const TIEFileFormatInfo& Entry, TStream* Stream)
{
    TIEProgressRecord Progress = IO.MakeProgressRecord();
    try {
        Entry.WriteFunction(Stream, IO.IEBitmap, *IO.Params, Progress);
    } catch (...) {
        // Set before the rethrow, so the caller's handler already sees it; no finish notification
        // is sent here.
        IO.Aborting = true;
        throw;
    }
}
