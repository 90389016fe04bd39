#pragma once

#include "qelcore/RefCountedObjectWithWeakPtr.h"

// Bare UI nodes: a dialog and a sub-view placed in one, the sub-view counted by its uses.
namespace qelui::ui {

class UI_Dialog {
public:
    virtual ~UI_Dialog() = default;
};

class UI_SubView : public qelcore::utility::RefCountedObjectWithWeakPtr {
protected:
    ~UI_SubView() override = default;
};

// Held by boost::intrusive_ptr through the use count.
inline void intrusive_ptr_add_ref(const UI_SubView* view) { view->AddUseCount(); }
inline void intrusive_ptr_release(const UI_SubView* view) { view->ReleaseUseCount(); }

}  // namespace qelui::ui
