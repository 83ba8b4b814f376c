#pragma once
// One entry of the toolbox: a component type (through a specimen of it) or a module file, with its
// usage and the graphics parts of its row. The data and accessors are in ToolboxItem.cpp, the row's
// layout and drawing in ToolboxItemDraw.cpp. User-interface thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/support/GraphicsObj.h"
#include "editor/support/graphics/Button.h"
#include "editor/support/toolbox/ToolboxIcons.h"
#include "platform/mfc/CString.h"

namespace Gdiplus {
class Font;
} // namespace Gdiplus

class CGOToolboxItem;
class CInst;
class CInstSymbol;
class CModule;
class CSdkModule;
class CToolboxWnd;

// Kind codes of the row parts.
constexpr int kToolboxItemKind = 504;
constexpr int kToolboxItemImageKind = 505;
constexpr int kToolboxItemFavoriteBtnKind = 506;
constexpr int kToolboxItemTagsKind = 507;
constexpr int kToolboxItemAddTagBtnKind = 508;
constexpr int kToolboxItemLabelKind = 510;
constexpr int kToolboxItemShortcutKind = 511;
constexpr int kToolboxItemInsertCounterKind = 512;
constexpr int kToolboxItemFlagKind = 513;

// Entry kinds of the toolbox's kind mask.
constexpr int kToolboxKindComponent = 1;
constexpr int kToolboxKindModule = 2;
constexpr int kToolboxKindModuleWithPanel = 4;

// The refusal of a direct change of an entry's or its favourite button's selected state.
constexpr const char* kNotAllowedText = "Not allowed";
// The SDK component, whose entries may stand for one SDK module each.
constexpr int kSdkComponentTypeId = 700;

class CGOToolboxItemImage : public CGraphicsObj {
public:
    explicit CGOToolboxItemImage(CGOToolboxItem* pEntry) : m_pEntry(pEntry) {}
    int GetKind() const override { return kToolboxItemImageKind; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

private:
    CGOToolboxItem* m_pEntry;
};

class CGOToolboxItemFavoriteBtn : public CGOButton {
public:
    explicit CGOToolboxItemFavoriteBtn(CGOToolboxItem* pEntry);
    ~CGOToolboxItemFavoriteBtn() override;
    int GetKind() const override { return kToolboxItemFavoriteBtnKind; }
    bool SetRect(const Gdiplus::RectF& rect) override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    // Refused with std::runtime_error("Not allowed"): the favourite flag is the entry's.
    bool SetSelected(bool bSelected) override;
    bool IsSelected() const override;
    CGOIconFavorite& GetStar() { return m_star; }

private:
    CGOToolboxItem* m_pEntry;
    CGOIconFavorite m_star{Gdiplus::RectF(0, 0, 0, 0), true};
};

class CGOToolboxItemAddTagBtn : public CGOButton {
public:
    explicit CGOToolboxItemAddTagBtn(CGOToolboxItem* pEntry);
    ~CGOToolboxItemAddTagBtn() override;
    int GetKind() const override { return kToolboxItemAddTagBtnKind; }
    bool SetRect(const Gdiplus::RectF& rect) override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    CGOIconTag& GetIcon() { return m_icon; }

private:
    CGOToolboxItem* m_pEntry;
    CGOIconTag m_icon{Gdiplus::RectF(0, 0, 0, 0), true};
};

class CGOToolboxItemTags : public CGraphicsObj {
public:
    explicit CGOToolboxItemTags(CGOToolboxItem* pEntry);
    ~CGOToolboxItemTags() override;
    int GetKind() const override { return kToolboxItemTagsKind; }
    // Places the add-tag button as well.
    bool SetRect(const Gdiplus::RectF& rect) override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    // The add-tag button first.
    CGraphicsObj* HitTest(const Gdiplus::PointF& point) override;
    CGOToolboxItemAddTagBtn& GetAddTagButton() { return m_addTag; }

private:
    CGOToolboxItem* m_pEntry;
    CGOToolboxItemAddTagBtn m_addTag;
};

class CGOToolboxItemLabel : public CGraphicsObj {
public:
    explicit CGOToolboxItemLabel(CGOToolboxItem* pEntry);
    ~CGOToolboxItemLabel() override;
    int GetKind() const override { return kToolboxItemLabelKind; }
    // The size chosen by the last ChooseText.
    Gdiplus::SizeF GetSize(Gdiplus::Graphics* pMeasure) const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    // The longest cut of the name (with "...") that fits the maximum size.
    void ChooseText(Gdiplus::Graphics* pMeasure, const Gdiplus::SizeF& maximum);
    int GetShownLength() const { return m_shownLength; }
    // The name, or its first GetShownLength characters and "...".
    CString GetShownText() const;

private:
    Gdiplus::Font* GetFont();

    CGOToolboxItem* m_pEntry;
    std::unique_ptr<Gdiplus::Font> m_pFont;
    int m_shownLength = -1;   // -1: the whole name
    Gdiplus::SizeF m_preferred{0, 0};
};

class CGOToolboxItemShortcut : public CGraphicsObj {
public:
    explicit CGOToolboxItemShortcut(CGOToolboxItem* pEntry);
    ~CGOToolboxItemShortcut() override;
    int GetKind() const override { return kToolboxItemShortcutKind; }
    // Only with its flag set and a text to show.
    bool IsVisible() const override;
    Gdiplus::SizeF GetSize(Gdiplus::Graphics* pMeasure) const override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    // The entry's shortcut as printed; empty for module entries and types without one.
    CString GetText() const;

private:
    Gdiplus::Font* GetFont() const;

    CGOToolboxItem* m_pEntry;
    mutable std::unique_ptr<Gdiplus::Font> m_pFont;
    mutable Gdiplus::SizeF m_preferred{0, 0};
};

class CGOToolboxItemInsertCounter : public CGraphicsObj {
public:
    explicit CGOToolboxItemInsertCounter(CGOToolboxItem* pEntry) : m_pEntry(pEntry) {}
    int GetKind() const override { return kToolboxItemInsertCounterKind; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

private:
    CGOToolboxItem* m_pEntry;
};

// The hatched strip of an experimental type.
class CGOToolboxItemFlag : public CGraphicsObj {
public:
    explicit CGOToolboxItemFlag(CGOToolboxItem* pEntry) : m_pEntry(pEntry) {}
    int GetKind() const override { return kToolboxItemFlagKind; }
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;

private:
    CGOToolboxItem* m_pEntry;
};

class CGOToolboxItem : public CGOButton {
public:
    // Takes the module entry; the owner is not owned.
    CGOToolboxItem(CToolboxWnd* pOwner, std::unique_ptr<CModule> pModule);
    // Takes the specimen of a component type.
    CGOToolboxItem(CToolboxWnd* pOwner, CInst* pSpecimen);
    ~CGOToolboxItem() override;
    CGOToolboxItem(const CGOToolboxItem&) = delete;
    CGOToolboxItem& operator=(const CGOToolboxItem&) = delete;

    int GetKind() const override { return kToolboxItemKind; }

    // ---- row graphics (ToolboxItemDraw.cpp) ---------------------------------------------------------
    // Sizes the row for a list of the given width and image scale at the origin and places it.
    bool Layout(Gdiplus::Graphics* pMeasure, const Gdiplus::PointF& origin, float width, float imageScale);
    bool SetRect(const Gdiplus::RectF& rect) override;
    void Draw(Gdiplus::Graphics* pGraphics, float z, const Gdiplus::PointF& origin) override;
    CGraphicsObj* HitTest(const Gdiplus::PointF& point) override;
    // Grid squares, computed once: (0, 0) without module or specimen.
    Gdiplus::SizeF GetImageSize();

    // ---- selection: the current entry of the owner's list window ----------------------------------
    // Refused with std::runtime_error("Not allowed").
    bool SetSelected(bool bSelected) override;
    bool IsSelected() const override { return GetInsertCount() > 0; }
    // The list window's insert count while this is its current entry, else 0.
    int GetInsertCount() const;

    // ---- what the entry stands for -----------------------------------------------------------------
    CToolboxWnd* GetOwner() const { return m_pOwner; }
    CModule* GetModule() const { return m_pModule.get(); }
    CInst* GetSpecimen() const { return m_pSpecimen; }
    // The specimen's descriptor; null for module entries.
    CInstSymbol* GetSymbol() const;
    bool IsModuleEntry() const { return m_pModule != nullptr; }
    // An entry of the SDK component that stands for one SDK module (not owned); null otherwise.
    CSdkModule* GetSdkModule() const { return m_pSdkModule; }
    void SetSdkModule(CSdkModule* pModule) { m_pSdkModule = pModule; }
    // 1, 2 or 4 of the kind mask.
    int GetKindValue() const;

    CString GetName() const;
    CString GetTitle() const;
    CString GetModuleHelpText() const;
    CString GetComponentDescription() const;
    int GetTypeId() const;
    bool HasTypeFlag(DWORD mask) const;
    bool HasFrontPanel() const;
    std::vector<CString> GetTags() const;
    void SetTags(const std::vector<CString>& tags);
    bool HasTag(const CString& tag) const;
    bool IsSystemModule() const;
    // A component entry under the toolbox preferences; module entries always pass.
    bool IsShownByPreferences() const;

    // ---- usage ------------------------------------------------------------------------------------
    bool IsFavourite() const { return m_favourite != 0; }
    void SetFavourite(bool on) { m_favourite = on ? 1 : 0; }
    // Seconds since 1970 (UTC); -1: never used.
    int64_t GetLastUse() const { return m_lastUse; }
    void SetLastUse(int64_t seconds) { m_lastUse = seconds; }
    uint64_t GetUseCount() const { return m_useCount; }
    void SetUseCount(uint64_t count) { m_useCount = count; }
    int GetSearchScore() const { return m_searchScore; }
    void SetSearchScore(int score) { m_searchScore = score; }

    // ---- parts ------------------------------------------------------------------------------------
    CGOToolboxItemImage& GetImage() { return m_image; }
    CGOToolboxItemFavoriteBtn& GetFavoriteButton() { return m_favoriteBtn; }
    CGOToolboxItemTags& GetTagsPart() { return m_tags; }
    CGOToolboxItemLabel& GetLabel() { return m_label; }
    CGOToolboxItemShortcut& GetShortcut() { return m_shortcut; }
    CGOToolboxItemInsertCounter& GetInsertCounter() { return m_insertCounter; }
    CGOToolboxItemFlag* GetExperimentalStrip() const { return m_pFlag.get(); }
    bool IsImageHidden() const { return m_imageHidden != 0; }

private:
    CToolboxWnd* m_pOwner;
    std::unique_ptr<CModule> m_pModule;
    CInst* m_pSpecimen = nullptr;
    CSdkModule* m_pSdkModule = nullptr;
    CGOToolboxItemImage m_image;
    CGOToolboxItemFavoriteBtn m_favoriteBtn;
    CGOToolboxItemTags m_tags;
    CGOToolboxItemLabel m_label;
    CGOToolboxItemShortcut m_shortcut;
    CGOToolboxItemInsertCounter m_insertCounter;
    std::unique_ptr<CGOToolboxItemFlag> m_pFlag;
    BYTE m_imageHidden = 1;
    BYTE m_favourite = 0;
    int64_t m_lastUse = -1;
    uint64_t m_useCount = 0;
    int m_searchScore = 0;
    Gdiplus::SizeF m_imageSize{-999.0f, -999.0f};
};
