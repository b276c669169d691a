// Links between analyses and the components they refer to without owning.
#pragma once

#include "vandrel/platform/Component.h"

namespace vandrel::analysis_detail {

// Points Field at Value and has Self told (Notification, opRemove) when Value
// is destroyed. The old target stops telling Self unless Self still refers to
// it through another link: StillLinked(old) answers that, after Field has
// moved.
template <class T, class Linked>
void Relink(TComponent* Self, T*& Field, T* Value, Linked StillLinked) {
  T* old = Field;
  if (old == Value) return;
  Field = Value;
  if (Value != nullptr) Value->FreeNotification(Self);
  if (old != nullptr && !StillLinked(static_cast<TComponent*>(old)))
    old->RemoveFreeNotification(Self);
}

template <class T>
void Relink(TComponent* Self, T*& Field, T* Value) {
  Relink(Self, Field, Value, [](const TComponent*) { return false; });
}

}  // namespace vandrel::analysis_detail
