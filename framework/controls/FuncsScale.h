#pragma once
// Sizes scaled by the skin provider of the application's main form. Before
// there is a main form with a provider, values stay as they are and nothing
// is cached; the first provider found is kept for the rest of the run (as
// long as it exists). Main thread only.
class TvokSkinProvider;

// The cached provider, looked up among the main form's own children in
// their order when none is cached yet.
TvokSkinProvider* FindMainSkinProvider();
int ScaleByMainSkin(int Value);

// Start-up: no provider cached.
void FuncsScaleUnitStart();
