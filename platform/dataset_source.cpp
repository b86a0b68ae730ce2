// Data sources and their links: how controls, grid models and detail datasets hear of a dataset's
// opening, state, rows and current record. The dataset reports through TDataSource::Notify; the link
// of a detail to its master lies with master-detail in dataset.cpp.
#include "platform/dataset.h"

#include <algorithm>

// ---------------------------------------------------------------- TDataLink, TDataSource

TDataLink::~TDataLink()
{
    // A link destroyed while still attached takes itself out of its source's list, so that the
    // source never calls it afterwards.
    if (FDataSource)
        FDataSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (FDataSource == source)
        return;
    // Leaving the old source first keeps a link in at most one list. The link only learns of its
    // new source through AddLink, which sets FDataSource.
    if (FDataSource)
        FDataSource->RemoveLink(this);
    if (source)
        source->AddLink(this);
}

TDataSource::TDataSource(QObject *parent) : QObject(parent) {}

TDataSource::~TDataSource()
{
    // From here on CheckState and Notify return at once, and the cleared handlers cannot be
    // reached while the source is taken apart.
    FDestroying = true;
    OnStateChange = nullptr;
    OnDataChange = nullptr;
    if (FDataSet)
        FDataSet->RemoveDataSource(this);
    // The links outlive their source. Clearing their pointer keeps their destructors from calling
    // RemoveLink on a source that no longer exists.
    for (TDataLink *l : FLinks)
        l->FDataSource = nullptr;
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == FDataSet)
        return;
    if (FDataSet)
        FDataSet->RemoveDataSource(this);
    FDataSet = dataSet;
    if (FDataSet)
        FDataSet->AddDataSource(this);
    Notify(TEvent::Active);
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    CheckState();
    // The list is copied because a handler may add or remove links while the links are being
    // called.
    auto links = FLinks;
    for (TDataLink *l : links)
        l->ActiveChanged();
}

TDataSetState TDataSource::State() const
{
    // A disabled source reports Inactive whatever the dataset does, so its links treat it as
    // closed.
    if (!FDataSet || !FEnabled)
        return TDataSetState::Inactive;
    return FDataSet->State();
}

void TDataSource::AddLink(TDataLink *link)
{
    // A link that is already in this source's list is not added a second time.
    if (link->FDataSource == this)
        return;
    link->FDataSource = this;
    FLinks.push_back(link);
}

void TDataSource::RemoveLink(TDataLink *link)
{
    // The erase-remove drops every entry of the link; a link that is not in the list leaves the
    // list unchanged.
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
    if (link->FDataSource == this)
        link->FDataSource = nullptr;
}

void TDataSource::DetachLinks()
{
    for (TDataLink *l : FLinks)
        l->FDataSource = nullptr;
    FLinks.clear();
}

void TDataSource::CheckState()
{
    if (FDestroying)
        return;
    const TDataSetState s = State();
    // Only a real change reaches the links and OnStateChange. A second report of Edit while
    // already in Edit is dropped.
    if (s == FLastState)
        return;
    FLastState = s;
    auto links = FLinks;
    for (TDataLink *l : links)
        l->StateChanged();
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::Notify(TEvent event, TField *field)
{
    if (FDestroying)
        return;
    // State and Active go through CheckState before the enabled check, so FLastState stays current
    // even for a disabled source.
    if (event == TEvent::State || event == TEvent::Active)
        CheckState();
    if (!FEnabled)
        return;
    auto links = FLinks; // a handler may add or remove links
    for (TDataLink *l : links) {
        // A link that an earlier handler in this same round removed is skipped.
        if (std::find(FLinks.begin(), FLinks.end(), l) == FLinks.end())
            continue;
        switch (event) {
        case TEvent::Active:
            l->ActiveChanged();
            break;
        case TEvent::State:
            // Links hear of a state change only through StateChanged, called from CheckState
            // above.
            break;
        case TEvent::DataSet:
            l->DataSetChanged();
            break;
        case TEvent::Scroll:
            l->DataSetScrolled();
            break;
        case TEvent::Record:
            l->RecordChanged(field);
            break;
        case TEvent::UpdateData:
            l->UpdateData();
            break;
        case TEvent::CheckBrowseMode:
            l->CheckBrowseMode();
            break;
        }
    }
    // OnDataChange fires only for events that change what is shown. State, UpdateData and
    // CheckBrowseMode never reach it.
    if (OnDataChange && (event == TEvent::Active || event == TEvent::DataSet || event == TEvent::Scroll ||
                         event == TEvent::Record))
        OnDataChange(*this, field);
}
