#pragma once
// How the runtimes (the plug-in's editor view and the exported program) place the root module's
// front panel in their window. User-interface thread.

class CSchematicWnd;
class CInstCustom;

// Scrolls the window's view so that the module's panel (the runtimes' root, or a module shown
// alone) starts at its top-left corner; nothing for a null module.
void ScrollToRootPanel(CSchematicWnd& wnd, CInstCustom* pRoot);
