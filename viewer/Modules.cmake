# The viewer's script modules, in the order they are joined. The worker's
# run in the page's worker (and are also the page's own fallback); the
# page's run on the page. text.js serves both.
set(RJ_VIEWER_WORKER_MODULES text.js worker/decode.js worker/search.js worker/main.js)
set(RJ_VIEWER_PAGE_MODULES format.js text.js state.js data.js render.js details.js lists.js
  timeline.js navigate.js search.js keys.js main.js)
