// The search box's query: a line number, an N-number (N25, Н25) or a text
// of the listing, found from the line after `from` on, round to the start.
const Search = (() => {
  // The line found, 0 when none is.
  function line(query, listing, from) {
    query = query.trim();
    if (query === "") return 0;
    if (/^\d+$/.test(query)) {
      const number = Number(query);
      return number >= 1 && number <= listing.length ? number : 0;
    }
    const nNumber = /^[NnНн](\d+)$/.exec(query);
    const wanted = nNumber ? new RegExp("(^|[^A-Za-z])N0*" + Number(nNumber[1]) + "(?![0-9.])", "i") : null;
    const text = query.toLowerCase();
    for (let k = 1; k <= listing.length; k++) {
      const at = (from + k - 1) % listing.length + 1, shown = listing[at - 1];
      if (wanted ? wanted.test(shown) : shown.toLowerCase().includes(text)) return at;
    }
    return 0;
  }
  return { line };
})();
