// The one description of TIOParamsVals: every field with its default and the
// rules of the resets and copies. The class's members, SetDefaultParams,
// ResetInfo, ResetExif, Assign and AssignCompressionInfo are all expanded
// from this list, so a field cannot be forgotten in one of them.
//
// Included several times on purpose (no include guard). The includer defines
// the entry kinds it needs; the others expand to nothing.
//
// IEP_FIELD(Access, Type, Name, Default, Reset, Copy, Compression)
//   Access  PUB: a public field. PRIV: kept in step with other fields by a
//           setter, so stored privately as F<Name> and read through Name().
//   Default the value after construction (an expression, evaluated then).
//           Defaults with commas are parenthesised.
//   Reset   KEEP: only the full reset (construction) sets it back.
//           INFO: also ResetInfo, which every load calls first.
//           EXIF: also ResetExif (and through it ResetInfo).
//   Copy    how Assign (and AssignCompressionInfo) copy it:
//           PLAIN as it is; DPIX, DPIY through SetDpiX/SetDpiY; INDEX through
//           SetImageIndex; ORIENT through SetTiffOrientation; THUMB through
//           SetUseEmbeddedThumbnail. Copies run in list order, so a field
//           copied later overrides what an earlier setter wrote into it.
//   Compression 1 when AssignCompressionInfo copies it (a writing option).
//
// IEP_OWNED(Type, Name, Reset): a container that always exists; the resets
//   empty it, copies take its content.
// IEP_ONDEMAND(Type, Name, Reset, Create): an object made when first asked
//   for (Create makes a bare one); the resets free it; a copy makes it a copy
//   of the source's or frees it when the source has none. KEEP ones are freed
//   by the full reset only.
// IEP_EXIF_TAG(Name, Tag, Unset): an EXIF value whose setter keeps
//   ExifTags in step: Tag is listed while the value differs from Unset.

#ifndef IEP_FIELD
#define IEP_FIELD(Access, Type, Name, Default, Reset, Copy, Compression)
#endif
#ifndef IEP_OWNED
#define IEP_OWNED(Type, Name, Reset)
#endif
#ifndef IEP_ONDEMAND
#define IEP_ONDEMAND(Type, Name, Reset, Create)
#endif
#ifndef IEP_EXIF_TAG
#define IEP_EXIF_TAG(Name, Tag, Unset)
#endif

// ---- Common facts
IEP_FIELD(PUB, int32_t, BitsPerSample, 8, KEEP, PLAIN, 1)
IEP_FIELD(PUB, std::string, FileName, std::string(), KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, SamplesPerPixel, 3, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, Width, 0, KEEP, PLAIN, 0)   // the owner's bitmap size, when it has one
IEP_FIELD(PUB, int32_t, Height, 0, KEEP, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, DpiX, 0, KEEP, DPIX, 0)    // DefaultDpiX when there is an owner
IEP_FIELD(PRIV, int32_t, DpiY, 0, KEEP, DPIY, 0)
IEP_FIELD(PUB, int32_t, FileType, 0, KEEP, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ImageIndex, 0, KEEP, INDEX, 0)
IEP_FIELD(PRIV, int32_t, ImageCount, 0, KEEP, PLAIN, 0)
// The last read found a picture of its kind in a pixel format no bitmap is
// made of, or coded in a way of its kind the reader does not decode (a
// PSD's ZIP-compressed channels, a JPEG-LS frame): a reason to name, not a
// damaged file.
IEP_FIELD(PUB, bool, PixelFormatUnsupported, false, INFO, PLAIN, 0)
// The last read found a valid picture whose drawing passed the library's
// limit (a metafile whose records would take too long or too much memory
// to draw): a reason to name, not a damaged file.
IEP_FIELD(PUB, bool, DrawingLimitReached, false, INFO, PLAIN, 0)
IEP_FIELD(PUB, bool, HdpUseEmbeddedThumbnail, false, KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, IsResource, false, KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, HdpApplyExifOrientation, false, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, OriginalWidth, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, OriginalHeight, 0, KEEP, PLAIN, 0)

// ---- TIFF
IEP_FIELD(PUB, uint8_t, TiffCompression, 0, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, TiffImageIndex, 0, KEEP, INDEX, 0)
IEP_FIELD(PUB, int32_t, TiffSubIndex, -1, KEEP, PLAIN, 0)
IEP_FIELD(PUB, uint8_t, TiffPhotometric, 2, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, TiffPlanarConfig, 1, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, TiffXPos, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, TiffYPos, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, TiffTileIndex, -1, KEEP, PLAIN, 0)
IEP_FIELD(PUB, std::string, TiffDocumentName, std::string(), INFO, PLAIN, 0)
IEP_FIELD(PUB, std::string, TiffImageDescription, std::string(), INFO, PLAIN, 0)
IEP_FIELD(PUB, std::string, TiffPageName, std::string(), INFO, PLAIN, 0)
IEP_FIELD(PUB, int32_t, TiffPageNumber, -1, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, TiffPageCount, -1, KEEP, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, TiffOrientation, 1, KEEP, ORIENT, 1)
IEP_FIELD(PUB, TTiffLzwDecompressProc, TiffLzwDecompress, DefTiffLzwDecompress, KEEP, PLAIN, 1)
IEP_FIELD(PUB, TTiffLzwCompressProc, TiffLzwCompress, DefTiffLzwCompress, KEEP, PLAIN, 1)
IEP_FIELD(PUB, bool, TiffApplyExifOrientation, false, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, TiffJpegQuality, 80, KEEP, PLAIN, 1)
IEP_FIELD(PUB, uint8_t, TiffJpegColorSpace, 2, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, TiffZipCompression, 1, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, TiffImageCount, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, TiffFillOrder, 1, KEEP, PLAIN, 1)
IEP_FIELD(PUB, bool, TiffByteOrder, true, KEEP, PLAIN, 0)

// ---- DCX and GIF
IEP_FIELD(PUB, int32_t, DcxImageIndex, 0, KEEP, INDEX, 0)
IEP_FIELD(PUB, std::string, GifVersion, std::string("GIF89a"), KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, GifImageIndex, 0, KEEP, INDEX, 0)
IEP_FIELD(PUB, int32_t, GifXPos, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, GifYPos, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, GifDelayTime, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, GifFlagTranspColor, false, KEEP, PLAIN, 0)
IEP_FIELD(PUB, TRGB, GifTranspColor, (TRGB{0, 0, 0}), KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, GifInterlaced, false, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, GifWinWidth, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, GifWinHeight, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, TRGB, GifBackground, (TRGB{0, 0, 0}), KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, GifRatio, 0, KEEP, PLAIN, 0)
IEP_OWNED(TIEStringList, GifComments, INFO)
IEP_FIELD(PUB, uint8_t, GifAction, 2, KEEP, PLAIN, 0)
IEP_FIELD(PUB, TGifLzwDecompressProc, GifLzwDecompress, DefGifLzwDecompress, KEEP, PLAIN, 1)
IEP_FIELD(PUB, TGifLzwCompressProc, GifLzwCompress, DefGifLzwCompress, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, GifImageCount, 0, KEEP, PLAIN, 0)

// ---- JPEG and JPEG 2000
IEP_FIELD(PUB, uint8_t, JpegColorSpace, 2, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, JpegQuality, 80, KEEP, PLAIN, 1)
IEP_FIELD(PUB, uint8_t, JpegDctMethod, 0, KEEP, PLAIN, 1)
IEP_FIELD(PUB, uint8_t, JpegCromaSubsampling, 1, KEEP, PLAIN, 1)
IEP_FIELD(PUB, bool, JpegOptimalHuffman, false, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, JpegSmooth, 0, KEEP, PLAIN, 1)
IEP_FIELD(PUB, bool, JpegProgressive, false, KEEP, PLAIN, 1)
IEP_FIELD(PUB, uint8_t, JpegScale, 1, KEEP, PLAIN, 0)
IEP_OWNED(TIEMarkerList, JpegMarkerList, INFO)
IEP_FIELD(PUB, int32_t, JpegScaleUsed, 1, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, JpegWarningTotal, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, JpegWarningCode, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, JpegApplyExifOrientation, false, KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, JpegUseEmbeddedThumbnail, false, KEEP, THUMB, 0)
IEP_FIELD(PUB, uint8_t, J2kColorSpace, 1, KEEP, PLAIN, 1)
IEP_FIELD(PUB, double, J2kRate, 1.0, KEEP, PLAIN, 1)
IEP_FIELD(PUB, uint8_t, J2kProgressionOrder, 0, KEEP, PLAIN, 1)

// ---- PCX, BMP, ICO, CUR, PNG, DICOM, Targa
IEP_FIELD(PUB, uint8_t, PcxVersion, 5, KEEP, PLAIN, 1)
IEP_FIELD(PUB, uint8_t, PcxCompression, 1, KEEP, PLAIN, 1)
IEP_FIELD(PUB, uint8_t, BmpVersion, 1, KEEP, PLAIN, 1)
IEP_FIELD(PUB, uint8_t, BmpCompression, 0, KEEP, PLAIN, 1)
IEP_FIELD(PUB, bool, BmpAlphaChannel, false, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, IcoImageIndex, 0, KEEP, INDEX, 0)
IEP_FIELD(PUB, TRGB, IcoBackground, (TRGB{255, 255, 255}), KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, CurImageIndex, 0, KEEP, INDEX, 0)
IEP_FIELD(PUB, int32_t, CurXHotSpot, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, CurYHotSpot, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, TRGB, CurBackground, (TRGB{255, 255, 255}), KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, PngInterlaced, false, KEEP, PLAIN, 1)
IEP_FIELD(PUB, TRGB, PngBackground, (TRGB{0, 0, 0}), KEEP, PLAIN, 0)
IEP_FIELD(PUB, uint8_t, PngFilter, 0, KEEP, PLAIN, 1)
IEP_FIELD(PUB, int32_t, PngCompression, 5, KEEP, PLAIN, 1)
IEP_OWNED(TIEStringList, PngTextKeys, INFO)
IEP_OWNED(TIEStringList, PngTextValues, INFO)
IEP_OWNED(TIEDICOMTags, DicomTags, INFO)
IEP_FIELD(PUB, int32_t, TgaXPos, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, TgaYPos, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, TgaCompressed, true, KEEP, PLAIN, 1)
IEP_FIELD(PUB, std::string, TgaImageId, std::string(), INFO, PLAIN, 0)
IEP_FIELD(PUB, std::string, TgaAuthor, std::string(), INFO, PLAIN, 0)
IEP_FIELD(PUB, double, TgaDate, IECurrentDate(), KEEP, PLAIN, 0)
IEP_FIELD(PUB, std::string, TgaJobName, std::string(), INFO, PLAIN, 0)
IEP_FIELD(PUB, TRGB, TgaKeyColor, (TRGB{0, 0, 0}), KEEP, PLAIN, 0)
IEP_FIELD(PUB, double, TgaAspectRatio, 1.0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, double, TgaGamma, 2.2, KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, TgaGrayLevel, false, KEEP, PLAIN, 1)

// ---- Metadata containers
IEP_OWNED(TIEIPTCInfoList, IptcInfo, INFO)
IEP_ONDEMAND(TIEImagingAnnot, ImagingAnnot, INFO, new TIEImagingAnnot(this))
IEP_OWNED(TIEStringList, PnmComments, INFO)
IEP_OWNED(TIEExifTagList, ExifTags, EXIF)
IEP_FIELD(PUB, bool, HasExifData, false, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ExifOrientation, 0, EXIF, PLAIN, 0)
IEP_ONDEMAND(TIEBitmap, ExifThumbnail, EXIF, new TIEBitmap())

// ---- EXIF values (their reset values are their defaults)
IEP_FIELD(PUB, std::string, ExifImageDescription, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifMake, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifModel, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifXResolution, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifYResolution, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, int32_t, ExifResolutionUnit, 0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifSoftware, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifArtist, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifDateTime, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PRIV, TIEDouble2, ExifWhitePoint, (IEFilled<double, 2>(-1.0)), EXIF, PLAIN, 0)
IEP_FIELD(PRIV, TIEDouble6, ExifPrimaryChromaticities, (IEFilled<double, 6>(-1.0)), EXIF, PLAIN, 0)
IEP_FIELD(PRIV, TIEDouble3, ExifYCbCrCoefficients, (IEFilled<double, 3>(-1.0)), EXIF, PLAIN, 0)
IEP_FIELD(PUB, int32_t, ExifYCbCrPositioning, -1, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, TIEDouble6, ExifReferenceBlackWhite, (IEFilled<double, 6>(-1.0)), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifCopyright, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifExposureTime, -1.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifFNumber, -1.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ExifExposureProgram, -1, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, TIEInt2, ExifISOSpeedRatings, (IEFilled<int32_t, 2>(0)), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifVersion, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifDateTimeOriginal, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifDateTimeDigitized, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifCompressedBitsPerPixel, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifShutterSpeedValue, -1.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifApertureValue, -1.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifBrightnessValue, -1000.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifExposureBiasValue, -1000.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifMaxApertureValue, -1000.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifSubjectDistance, -1.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ExifMeteringMode, -1, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ExifLightSource, -1, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ExifFlash, -1, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifFocalLength, -1.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifSubsecTime, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifSubsecTimeOriginal, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifSubsecTimeDigitized, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifFlashPixVersion, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ExifColorSpace, -1, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ExifPixelXDimension, 0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ExifPixelYDimension, 0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifRelatedSoundFile, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifFocalPlaneXResolution, -1.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifFocalPlaneYResolution, -1.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ExifFocalPlaneResolutionUnit, -1, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, double, ExifExposureIndex, -1.0, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ExifSensingMethod, -1, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ExifFileSource, -1, EXIF, PLAIN, 0)
IEP_FIELD(PRIV, int32_t, ExifSceneType, -1, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifUserComment, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifUserCommentCode, std::string(), EXIF, PLAIN, 0)
IEP_OWNED(TIETagsHandler, ExifMakerNote, EXIF)
IEP_FIELD(PUB, int32_t, ExifRating, -1, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifXPTitle, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifXPComment, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifXPAuthor, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifXPKeywords, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifXPSubject, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, int32_t, ExifExposureMode, -1, EXIF, PLAIN, 0)
IEP_FIELD(PUB, int32_t, ExifWhiteBalance, -1, EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifDigitalZoomRatio, -1.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, int32_t, ExifFocalLengthIn35mmFilm, -1, EXIF, PLAIN, 0)
IEP_FIELD(PUB, int32_t, ExifSceneCaptureType, -1, EXIF, PLAIN, 0)
IEP_FIELD(PUB, int32_t, ExifGainControl, -1, EXIF, PLAIN, 0)
IEP_FIELD(PUB, int32_t, ExifContrast, -1, EXIF, PLAIN, 0)
IEP_FIELD(PUB, int32_t, ExifSaturation, -1, EXIF, PLAIN, 0)
IEP_FIELD(PUB, int32_t, ExifSharpness, -1, EXIF, PLAIN, 0)
IEP_FIELD(PUB, int32_t, ExifSubjectDistanceRange, -1, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifImageUniqueID, std::string(), EXIF, PLAIN, 0)

// ---- GPS values, in tag order: reference fields and texts are strings, the
// rest doubles
IEP_FIELD(PUB, std::string, ExifGpsVersionID, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsLatitudeRef, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsLatitudeDegrees, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsLatitudeMinutes, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsLatitudeSeconds, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsLongitudeRef, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsLongitudeDegrees, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsLongitudeMinutes, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsLongitudeSeconds, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsAltitudeRef, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsAltitude, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsTimeStampHour, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsTimeStampMinute, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsTimeStampSecond, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsSatellites, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsStatus, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsMeasureMode, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsDOP, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsSpeedRef, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsSpeed, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsTrackRef, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsTrack, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsImgDirectionRef, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsImgDirection, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsMapDatum, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsDestLatitudeRef, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsDestLatitudeDegrees, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsDestLatitudeMinutes, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsDestLatitudeSeconds, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsDestLongitudeRef, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsDestLongitudeDegrees, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsDestLongitudeMinutes, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsDestLongitudeSeconds, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsDestBearingRef, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsDestBearing, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsDestDistanceRef, std::string(), EXIF, PLAIN, 0)
IEP_FIELD(PUB, double, ExifGpsDestDistance, 0.0, EXIF, PLAIN, 0)
IEP_FIELD(PUB, std::string, ExifGpsDateStamp, std::string(), EXIF, PLAIN, 0)

// ---- Media, PostScript, PDF, camera raw and the remaining options
IEP_FIELD(PUB, int32_t, AviFrameCount, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, AviFrameDelay, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, MediaFileFrameCount, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, MediaFileFrameDelay, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, PsPaperWidth, 595, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, PsPaperHeight, 842, KEEP, PLAIN, 0)
IEP_FIELD(PUB, uint8_t, PsCompression, 1, KEEP, PLAIN, 1)
IEP_FIELD(PUB, std::string, PsTitle, std::string("No Title"), KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, PdfPaperWidth, 595, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, PdfPaperHeight, 842, KEEP, PLAIN, 0)
IEP_FIELD(PUB, uint8_t, PdfCompression, 2, KEEP, PLAIN, 1)
IEP_FIELD(PUB, std::string, PdfTitle, std::string(), KEEP, PLAIN, 0)
IEP_FIELD(PUB, std::string, PdfAuthor, std::string(), KEEP, PLAIN, 0)
IEP_FIELD(PUB, std::string, PdfSubject, std::string(), KEEP, PLAIN, 0)
IEP_FIELD(PUB, std::string, PdfKeywords, std::string(), KEEP, PLAIN, 0)
IEP_FIELD(PUB, std::string, PdfCreator, std::string(), KEEP, PLAIN, 0)
IEP_FIELD(PUB, std::string, PdfProducer, std::string(), KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, RawHalfSize, false, KEEP, PLAIN, 0)
IEP_FIELD(PUB, double, RawGamma, 0.6, KEEP, PLAIN, 0)
IEP_FIELD(PUB, double, RawBrightness, 1.0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, double, RawRedScale, 1.0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, double, RawBlueScale, 1.0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, TIERawSwitches, RawSwitches, (TIERawSwitches{1, 0, 0, 0}), KEEP, PLAIN, 0)
IEP_FIELD(PUB, std::string, RawCameraInfo, std::string(), KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, RawUseEmbeddedPreview, false, KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, RawMatchPreviewHistogram, false, KEEP, PLAIN, 0)
IEP_FIELD(PUB, uint8_t, RawPixelsChannelOrder, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, uint8_t, RawPixelsPlanes, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, RawPixelsRowAlign, 8, KEEP, PLAIN, 0)
IEP_FIELD(PUB, int32_t, RawPixelsHeaderSize, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, uint8_t, RawPixelsDataFormat, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, PsdLoadLayers, false, KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, PsdReplaceLayers, true, KEEP, PLAIN, 0)
IEP_FIELD(PUB, double, HdpImageQuality, 0.9, KEEP, PLAIN, 0)
IEP_FIELD(PUB, bool, HdpLossless, false, KEEP, PLAIN, 0)
IEP_FIELD(PUB, std::string, XmpInfo, std::string(), INFO, PLAIN, 0)
IEP_FIELD(PUB, bool, NativePixelFormat, false, KEEP, PLAIN, 0)
// ColorMap itself is a block with its own copy rule (see Assign).
IEP_FIELD(PUB, int32_t, ColorMapCount, 0, KEEP, PLAIN, 0)
IEP_FIELD(PUB, TIEIcoSizes, IcoSizes, (IEIcoSizesDefault()), KEEP, PLAIN, 0)
IEP_FIELD(PUB, TIEIcoBitCounts, IcoBitCounts, (IEIcoBitCountsDefault()), KEEP, PLAIN, 0)
IEP_ONDEMAND(TIEICC, InputIccProfile, INFO, new TIEICC())
IEP_ONDEMAND(TIEICC, OutputIccProfile, KEEP, new TIEICC())
IEP_ONDEMAND(TIEICC, DefaultIccProfile, KEEP, new TIEICC())

// ---- EXIF values whose setters keep ExifTags in step
IEP_EXIF_TAG(ExifExposureTime, 33434, -1.0)
IEP_EXIF_TAG(ExifFNumber, 33437, -1.0)
IEP_EXIF_TAG(ExifExposureProgram, 34850, -1)
IEP_EXIF_TAG(ExifCompressedBitsPerPixel, 37122, -1.0)
IEP_EXIF_TAG(ExifShutterSpeedValue, 37377, -1.0)
IEP_EXIF_TAG(ExifApertureValue, 37378, -1.0)
IEP_EXIF_TAG(ExifBrightnessValue, 37379, -1.0)
IEP_EXIF_TAG(ExifExposureBiasValue, 37380, -1.0)
IEP_EXIF_TAG(ExifMaxApertureValue, 37381, -1.0)
IEP_EXIF_TAG(ExifSubjectDistance, 37382, -1.0)
IEP_EXIF_TAG(ExifMeteringMode, 37383, -1)
IEP_EXIF_TAG(ExifLightSource, 37384, -1)
IEP_EXIF_TAG(ExifFlash, 37385, -1)
IEP_EXIF_TAG(ExifFocalLength, 37386, -1.0)
IEP_EXIF_TAG(ExifColorSpace, 40961, -1)
IEP_EXIF_TAG(ExifPixelXDimension, 40962, 0)
IEP_EXIF_TAG(ExifPixelYDimension, 40963, 0)
IEP_EXIF_TAG(ExifFocalPlaneXResolution, 41486, -1.0)
IEP_EXIF_TAG(ExifFocalPlaneYResolution, 41487, -1.0)
IEP_EXIF_TAG(ExifFocalPlaneResolutionUnit, 41488, -1)
IEP_EXIF_TAG(ExifExposureIndex, 41493, -1.0)
IEP_EXIF_TAG(ExifSensingMethod, 41495, -1)
IEP_EXIF_TAG(ExifFileSource, 41728, -1)
IEP_EXIF_TAG(ExifSceneType, 41729, -1)

#undef IEP_FIELD
#undef IEP_OWNED
#undef IEP_ONDEMAND
#undef IEP_EXIF_TAG
