// The module's geometry: body and label rectangles, connector layout and numbering, resizing, and the
// editor's switches between the plain view, the front panel and the properties panel.

#include "core/ModuleSize.h"

#include <algorithm>
#include <cmath>

#include "core/Connector.h"
#include "core/ConnectorTypes.h"
#include "core/InstCustom.h"
#include "core/ModuleIO.h"
#include "engine/EngineSeams.h"
#include "engine/Synth.h"
#include "platform/mfc/Geometry.h"
#include "plugin/AppSettings.h"

namespace {

constexpr int kMinPanelWidth = 2;
constexpr int kPlainViewHeight = 3;
constexpr int kAnimationAreaUnit = 400;

// A size asked for, rounded half away from zero, within the panel size range (nothing for NaN).
int RoundPanelSize(float size)
{
    if (!(size > 0.0f))
        return 0;
    return CInstCustom::ClampPanelSize(static_cast<int>(std::lround(std::min(size, 1.0e6f))));
}

int MinimumHeight(const CInstCustom& module)
{
    return 2 * std::max(module.GetInputCount(), module.GetOutputCount()) + 2;
}

// Boundary components in reading order: by top edge, then left edge; equal places keep their order.
template <class TInner, class TConnector>
void SortBoundary(std::vector<TInner*>& inners, std::vector<TConnector*>& connectors)
{
    std::erase(inners, nullptr);
    std::erase(connectors, nullptr);
    const size_t paired = std::min(inners.size(), connectors.size());
    struct SPair {
        TInner* pInner;
        TConnector* pConnector;
        float top;
        float left;
    };
    std::vector<SPair> pairs;
    pairs.reserve(paired);
    for (size_t i = 0; i < paired; ++i) {
        const Gdiplus::RectF body = inners[i]->GetBodyRect(1.0f);
        pairs.push_back({inners[i], connectors[i], body.Y, body.X});
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const SPair& a, const SPair& b) {
        return a.top < b.top || (a.top == b.top && a.left < b.left);
    });
    for (size_t i = 0; i < paired; ++i) {
        inners[i] = pairs[i].pInner;
        connectors[i] = pairs[i].pConnector;
    }
}

CRect ToWindowPixels(const Gdiplus::RectF& rect, float grow)
{
    return CRect(static_cast<int>(std::lround(rect.X - grow)), static_cast<int>(std::lround(rect.Y - grow)),
                 static_cast<int>(std::lround(rect.X + rect.Width + grow)),
                 static_cast<int>(std::lround(rect.Y + rect.Height + grow)));
}

Gdiplus::RectF Union(const Gdiplus::RectF& a, const Gdiplus::RectF& b)
{
    const float left = std::min(a.X, b.X);
    const float top = std::min(a.Y, b.Y);
    const float right = std::max(a.X + a.Width, b.X + b.Width);
    const float bottom = std::max(a.Y + a.Height, b.Y + b.Height);
    return Gdiplus::RectF(left, top, right - left, bottom - top);
}

// The toggles' window work: the module's place in the window and repainting around it.
class CViewSwitch {
public:
    explicit CViewSwitch(CInstCustom& module) : m_module(module), m_pSynth(module.GetSynth()) {}

    float ParentZoom() const
    {
        if (CInstCustom* pParent = m_module.GetParent())
            return pParent->GetZoom();
        return m_pSynth ? m_pSynth->m_viewZoom : 1.0f;
    }

    Gdiplus::RectF WindowRect() const
    {
        Gdiplus::RectF rect = m_module.GetBodyRect(ParentZoom());
        if (m_pSynth) {
            rect.X -= m_pSynth->m_viewScrollX;
            rect.Y -= m_pSynth->m_viewScrollY;
        }
        return rect;
    }

    void Repaint(const Gdiplus::RectF& before, const Gdiplus::RectF& after) const
    {
        IWindowSeam* pSeam = GetWindowSeam();
        if (!pSeam || !m_pSynth)
            return;
        pSeam->RedrawItemRect(m_pSynth->m_pWnd, &m_module, ToWindowPixels(Union(before, after), ParentZoom() / 2));
    }

    bool ClientSize(int& width, int& height) const
    {
        const auto pfn = GetModuleWindowAccess().pfnGetClientSize;
        return pfn && pfn(&m_module, width, height);
    }

private:
    CInstCustom& m_module;
    CSynth* m_pSynth;
};

// Grows or shrinks the module from the old view's size to the target's, width first, one step at a time.
void Animate(CInstCustom& module, CInstModuleGui* pTarget, bool propertiesToggle)
{
    CViewSwitch view(module);
    const int oldWidth = module.GetPanelWidth();
    const int oldHeight = module.GetPanelHeight();
    module.SetCurrentGui(pTarget);
    const auto pfnGetPanelRect = GetModuleGuiAccess().pfnGetPanelRect;
    const auto pfnSetPanelRect = GetModuleGuiAccess().pfnSetPanelRect;
    const Gdiplus::RectF panel = pTarget && pfnGetPanelRect ? pfnGetPanelRect(pTarget) : Gdiplus::RectF();
    int newWidth = module.GetOwnWidth();
    int newHeight = module.GetOwnHeight();
    if (pTarget) {
        const Gdiplus::SizeF size = CInstCustom::GetGuiSize(pTarget);
        newWidth = static_cast<int>(size.Width);
        newHeight = static_cast<int>(size.Height);
    }
    const int area = std::max(oldWidth * oldHeight, newWidth * newHeight);
    // A speed below 1 would never arrive.
    const int step = std::max(1, GetAppSettings().m_nModuleAnimationSpeed) * std::max(1, area / kAnimationAreaUnit);
    const bool opening = propertiesToggle && CInstCustom::IsPropertiesGui(pTarget);
    const bool closing = propertiesToggle && !opening;

    auto write = [&](int width, int height) {
        if (pTarget) {
            CInstCustom::SetGuiSize(pTarget, Gdiplus::SizeF(static_cast<float>(width), static_cast<float>(height)));
            if (pfnSetPanelRect)
                pfnSetPanelRect(pTarget, panel, false);
        } else {
            module.SetOwnSize(width, height);
        }
        CInstCustom::ApplyAttachedEdges(module.GetCurrentGui());
        module.OnGuiChanged();
    };
    // Opening near the window edge moves the module back into view and remembers by how much.
    auto keepInView = [&](bool horizontal) {
        int clientWidth = 0, clientHeight = 0;
        if (!view.ClientSize(clientWidth, clientHeight))
            return;
        const Gdiplus::RectF rect = view.WindowRect();
        const float overhang = horizontal ? rect.X + rect.Width - static_cast<float>(clientWidth)
                                          : rect.Y + rect.Height - static_cast<float>(clientHeight);
        if (overhang <= 0.0f)
            return;
        const int amount = static_cast<int>(overhang / view.ParentZoom()) + 1;
        const int place = horizontal ? module.GetX() : module.GetY();
        if (place - amount <= 0)
            return;
        module.MoveBy(horizontal ? Gdiplus::PointF(static_cast<float>(-amount), 0.0f)
                                 : Gdiplus::PointF(0.0f, static_cast<float>(-amount)));
        if (horizontal)
            module.SetShift(static_cast<BYTE>(std::min(255, module.GetShiftX() + amount)), module.GetShiftY());
        else
            module.SetShift(module.GetShiftX(), static_cast<BYTE>(std::min(255, module.GetShiftY() + amount)));
    };
    auto giveBackShift = [&]() {
        const int dx = std::min(step, static_cast<int>(module.GetShiftX()));
        const int dy = std::min(step, static_cast<int>(module.GetShiftY()));
        if (dx <= 0 && dy <= 0)
            return;
        module.MoveBy(Gdiplus::PointF(static_cast<float>(dx), static_cast<float>(dy)));
        module.SetShift(static_cast<BYTE>(module.GetShiftX() - dx), static_cast<BYTE>(module.GetShiftY() - dy));
    };
    auto towards = [step](int from, int to) {
        return from < to ? std::min(from + step, to) : std::max(from - step, to);
    };

    int width = oldWidth;
    while (width != newWidth) {
        const Gdiplus::RectF before = view.WindowRect();
        width = towards(width, newWidth);
        write(width, oldHeight);
        if (opening)
            keepInView(true);
        else if (closing)
            giveBackShift();
        view.Repaint(before, view.WindowRect());
    }
    int height = oldHeight;
    while (height != newHeight) {
        const Gdiplus::RectF before = view.WindowRect();
        height = towards(height, newHeight);
        write(newWidth, height);
        if (opening)
            keepInView(false);
        else if (closing)
            giveBackShift();
        view.Repaint(before, view.WindowRect());
    }
}

} // namespace

SModuleWindowAccess& GetModuleWindowAccess()
{
    static SModuleWindowAccess access;
    return access;
}

// ---- geometry --------------------------------------------------------------------------------------------

Gdiplus::RectF CInstCustom::GetBodyRect(float scale)
{
    const float width = static_cast<float>(GetPanelWidth());
    const float height = static_cast<float>(GetPanelHeight());
    return Gdiplus::RectF((static_cast<float>(m_x) - 2.0f) * scale, static_cast<float>(m_y) * scale,
                          (width + 2.0f) * scale, height * scale);
}

Gdiplus::RectF CInstCustom::GetLabelRect(const Gdiplus::PointF& position)
{
    return Gdiplus::RectF(position.X - 1.0f, position.Y - 1.5f, static_cast<float>(GetPanelWidth()), 2.0f);
}

void CInstCustom::OnGuiChanged()
{
    SortBoundary(m_allIns, m_inputs);
    SortBoundary(m_allOuts, m_outputs);
    for (size_t k = 0; k < m_inputs.size(); ++k) {
        const int index = static_cast<int>(k);
        m_inputs[k]->SetIndex(index);
        m_inputs[k]->SetPinOffset(-1, static_cast<SHORT>(2 * index + 2));
        if (k < m_allIns.size())
            m_allIns[k]->SetInIndex(index);
    }
    const SHORT outputPinX = static_cast<SHORT>(GetPanelWidth() - 1);
    for (size_t k = 0; k < m_outputs.size(); ++k) {
        const int index = static_cast<int>(k);
        m_outputs[k]->SetIndex(index);
        m_outputs[k]->SetPinOffset(outputPinX, static_cast<SHORT>(2 * index + 2));
        if (k < m_allOuts.size())
            m_allOuts[k]->SetOutIndex(index);
    }
    const int minimum = MinimumHeight(*this);
    if (!m_pCurrentGui) {
        m_height = std::max(m_height, minimum);
        return;
    }
    Gdiplus::SizeF size = GetGuiSize(m_pCurrentGui);
    if (size.Height < static_cast<float>(minimum)) {
        size.Height = static_cast<float>(minimum);
        SetGuiSize(m_pCurrentGui, size);
        ApplyAttachedEdges(m_pCurrentGui);
    }
}

bool CInstCustom::Resize(const Gdiplus::SizeF& size)
{
    const int oldWidth = GetPanelWidth();
    const int oldHeight = GetPanelHeight();
    const int roundedWidth = RoundPanelSize(size.Width);
    const int roundedHeight = RoundPanelSize(size.Height);
    // Without a GUI the plain view is as high as its connectors need.
    const int width = std::max(roundedWidth - 2, kMinPanelWidth);
    const int height = std::max(m_pCurrentGui ? roundedHeight : kPlainViewHeight, MinimumHeight(*this));
    if (m_pCurrentGui) {
        SetGuiSize(m_pCurrentGui, Gdiplus::SizeF(static_cast<float>(width), static_cast<float>(height)));
        ApplyAttachedEdges(m_pCurrentGui);
    } else {
        m_width = width;
        m_height = height;
    }
    OnGuiChanged();
    return GetPanelWidth() != oldWidth || GetPanelHeight() != oldHeight;
}

// ---- view switches ---------------------------------------------------------------------------------------

void CInstCustom::ToggleFrontPanel()
{
    CInstModuleGui* pTarget = nullptr;
    if (m_pCurrentGui && IsPropertiesGui(m_pCurrentGui)) {
        m_propertiesPinned = 0;
        ReleasePropertyModules();
        RelinkPropertiesOuts();
        pTarget = m_pFrontGui ? nullptr : GetFrontPanelGui();
    } else if (!m_pCurrentGui) {
        pTarget = GetFrontPanelGui();
    }
    m_pFrontGui = pTarget;
    if (m_pSynth && GetAppSettings().m_bAnimateModules)
        Animate(*this, pTarget, false);
    else
        m_pCurrentGui = pTarget;
    ApplyAttachedEdges(m_pCurrentGui);
    OnGuiChanged();
}

void CInstCustom::ShowFrontPanel()
{
    if (!IsShowingProperties())
        return;
    CInstModuleGui* pTarget = m_pFrontGui ? m_pFrontGui : GetFrontPanelGui();
    ReleasePropertyModules();
    RelinkPropertiesOuts();
    m_pCurrentGui = pTarget;
    ApplyAttachedEdges(m_pCurrentGui);
    OnGuiChanged();
}

bool CInstCustom::IsSoundModuleWithPanel()
{
    if (!HasFrontPanelGui() || m_inputs.empty() || m_outputs.empty())
        return false;
    const auto isSound = [](int type) {
        return type == kConnectorMidi || type == kConnectorMono || type == kConnectorStream;
    };
    for (CConnectorIn* pIn : m_inputs)
        if (!pIn || !isSound(pIn->GetType()))
            return false;
    for (CConnectorOut* pOut : m_outputs)
        if (!pOut || !isSound(pOut->GetType()))
            return false;
    return true;
}

void CInstCustom::ToggleProperties()
{
    m_propertiesPinned = 0;
    const bool showingProperties = m_pCurrentGui && IsPropertiesGui(m_pCurrentGui);
    CInstModuleGui* pTarget = showingProperties ? m_pFrontGui : GetPropertiesGui();
    if (pTarget && IsPropertiesGui(pTarget)) {
        CreatePropertyModules();
        RelinkPropertiesOuts();
        RefreshProperties();
    }
    if (showingProperties) {
        ReleasePropertyModules();
        RelinkPropertiesOuts();
    }
    if (!m_pSynth)
        return;
    if (GetAppSettings().m_bAnimateModules) {
        Animate(*this, pTarget, true);
        return;
    }
    CViewSwitch view(*this);
    const Gdiplus::RectF before = view.WindowRect();
    m_pCurrentGui = pTarget;
    ApplyAttachedEdges(m_pCurrentGui);
    OnGuiChanged();
    view.Repaint(before, view.WindowRect());
}
