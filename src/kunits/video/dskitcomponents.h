#pragma once

// What a component of a TFilterGraph is: one that contributes a filter
// (IFilter) and one that follows the graph's events and control actions
// (IGraphEventSink). The media framework's types are only named here, so
// a window that holds such a component (the display) sees none of the
// framework. Main thread only.

#include <cstdint>
#include <string>

namespace kolvarin::media {
class IBaseFilter;
template <class T>
class ComPtr;
} // namespace kolvarin::media

namespace kolvarin::video {

// A component that contributes one filter to a TFilterGraph.
class IFilter {
public:
    enum Operation : int { foAdding = 0, foAdded = 1, foRemoving = 2, foRemoved = 3, foRefresh = 4 };
    virtual ~IFilter() = default;
    virtual media::ComPtr<media::IBaseFilter> GetFilter() = 0;
    virtual std::u16string GetName() = 0;
    virtual void NotifyFilter(Operation operation, int param) = 0;
    // The graph the component belongs to is being destroyed: forget it
    // without leaving it.
    virtual void GraphDestroyed() = 0;
};

// A component that follows a graph's events and control actions.
class IGraphEventSink {
public:
    enum Control : int { ceActive = 7, cePlay = 0, cePause = 1, ceStop = 2, ceFileRendering = 3, ceFileRendered = 4 };
    virtual ~IGraphEventSink() = default;
    virtual void GraphEvent(int32_t event, intptr_t param1, intptr_t param2) = 0;
    virtual void ControlEvent(Control event, int param) = 0;
};

} // namespace kolvarin::video
