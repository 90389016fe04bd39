/*
 * Defines the station names declared extern in the header, so that code in other translation units
 * refers to these same objects.
 */
#include "yrl/Messages.h"

namespace YRL {

const qelcore::utility::ImmutableString kStation_AppSuspend("YRL.Station.AppSuspend");
const qelcore::utility::ImmutableString kStation_AppResume("YRL.Station.AppResume");
const qelcore::utility::ImmutableString kStation_AboutDialog("YRL.Station.AboutDialog");

}  // namespace YRL
