// Shell queries; each opens its own session. 0 success, 1 log-in failed,
// 2 command echo failed, higher codes per query.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

int QueryFtpTest(const wxString& host);
int QueryStatistics(const wxString& host, std::int32_t& rx, std::int32_t& tx,
                    std::int32_t& err);
int QueryVersion(const wxString& host, wxString& version);
int QueryRtosVersion(const wxString& host, wxString& version);
int QueryFtpListing(wxArrayString& lines, const wxString& host);
// "" for an empty name, else the boot file entry or one of the (translated)
// texts "connection failed", "none found", "multiple files found!".
wxString FindBootFile(const wxString& host, const wxString& fileName);
