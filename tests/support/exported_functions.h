// The library's whole exported interface: the 18 functions by the mangled
// names a host passes to dlsym, with the declaration each one stands for.
#ifndef BLOCKDSP_TESTS_EXPORTED_FUNCTIONS_H
#define BLOCKDSP_TESTS_EXPORTED_FUNCTIONS_H

// Pairs a mangled symbol, which is what the lookup uses, with its readable declaration.
// resolveLibraryFunctions() picks entries by position, so a new, removed or moved entry needs the
// same change to the indices there.
struct ExportedFunction {
  const char* symbol;
  const char* declaration;
};

// In "_Z8DSP_CopyPfPKfmf", 8 is the length of the name, then come the parameters: Pf is float*,
// PKf const float*, m unsigned long and f float. Overloads differ only in that tail, so the
// DSP_Copy without a gain ends in "m". Return types are not part of these names, so a changed one
// still resolves and has to be matched by hand in LibraryFunctions.
inline constexpr ExportedFunction kExportedFunctions[] = {
    {"_Z8DSP_Initi", "DSP_Init(int)"},
    {"_Z12DSP_BW_ResetR8CBWState", "DSP_BW_Reset(CBWState&)"},
    {"_Z18DSP_BW_InitLowpassR8CBWStatef",
     "DSP_BW_InitLowpass(CBWState&, float)"},
    {"_Z19DSP_BW_InitHighpassR8CBWStatef",
     "DSP_BW_InitHighpass(CBWState&, float)"},
    {"_Z19DSP_BW_InitBandpassR8CBWStateff",
     "DSP_BW_InitBandpass(CBWState&, float, float)"},
    {"_Z21DSP_BW_InitBandrejectR8CBWStateff",
     "DSP_BW_InitBandreject(CBWState&, float, float)"},
    {"_Z11DSP_BW_WorkR8CBWStatePfmi",
     "DSP_BW_Work(CBWState&, float*, unsigned long, int)"},
    {"_Z17DSP_BW_WorkStereoR8CBWStatePfmi",
     "DSP_BW_WorkStereo(CBWState&, float*, unsigned long, int)"},
    {"_Z8DSP_ZeroPfm", "DSP_Zero(float*, unsigned long)"},
    {"_Z8DSP_CopyPfPKfm", "DSP_Copy(float*, const float*, unsigned long)"},
    {"_Z8DSP_CopyPfPKfmf",
     "DSP_Copy(float*, const float*, unsigned long, float)"},
    {"_Z7DSP_AddPfPKfm", "DSP_Add(float*, const float*, unsigned long)"},
    {"_Z7DSP_AddPfPKfmf",
     "DSP_Add(float*, const float*, unsigned long, float)"},
    {"_Z7DSP_AmpPfmf", "DSP_Amp(float*, unsigned long, float)"},
    {"_Z10DSP_AddM2SPfPKfm", "DSP_AddM2S(float*, const float*, unsigned long)"},
    {"_Z10DSP_AddM2SPfPKfmf",
     "DSP_AddM2S(float*, const float*, unsigned long, float)"},
    {"_Z10DSP_AddM2SPfPKfmff",
     "DSP_AddM2S(float*, const float*, unsigned long, float, float)"},
    {"_Z10DSP_AddS2SPfPKfmf",
     "DSP_AddS2S(float*, const float*, unsigned long, float)"},
};

#endif
