#include "SearchRequest.h"

#include "Discovery.h"

int RunsOf(const SearchRequest& request) {
    return request.runs.value_or(request.discover ? DiscoverySettings().restarts : 1);
}
