// Program identity.
#pragma once

// Version, vendor and application name, as string literals for the preprocessor.
#define VARIMESH_VERSION "1.06"
#define VARIMESH_VENDOR "Koven electronic GmbH & Co KG"
#define VARIMESH_APP_NAME "Varimesh"
