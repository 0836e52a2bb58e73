// The page side of the application's map: runs maplibre-gl with the pmtiles protocol and talks to
// the application over the Qt web channel. Messages are JSON texts in both directions:
// the application sends {"type": ...} commands through bridge.message, the page answers with
// bridge.post(text). Everything the application decides (clamps, gestures, colours) comes in
// the commands; this file only applies them and reports what the map does.
(function () {
  'use strict';

  let bridge = null;
  let map = null;
  let markers = [];
  let pendingRoute = null;
  const ROUTE_SOURCE = 'brivel-route';
  const ROUTE_LAYER = 'brivel-route-line';

  function post(message) {
    if (bridge) bridge.post(JSON.stringify(message));
  }

  function camera() {
    const c = map.getCenter();
    return {lng: c.lng, lat: c.lat, zoom: map.getZoom(), bearing: map.getBearing(), pitch: map.getPitch()};
  }

  function setGestures(g) {
    const toggle = (handler, on) => (on ? handler.enable() : handler.disable());
    toggle(map.dragPan, g.pan);
    toggle(map.scrollZoom, g.zoom);
    toggle(map.boxZoom, g.zoom);
    toggle(map.doubleClickZoom, g.zoom);
    toggle(map.keyboard, g.pan || g.zoom);
    toggle(map.dragRotate, g.rotate);
    if (g.zoom || g.rotate) map.touchZoomRotate.enable(); else map.touchZoomRotate.disable();
    if (g.rotate) map.touchZoomRotate.enableRotation(); else map.touchZoomRotate.disableRotation();
    toggle(map.touchPitch, g.pitch);
    // Pitch rides on the right-drag rotation unless it is off.
    if (map.dragRotate._mousePitch) toggle(map.dragRotate._mousePitch, g.pitch);
  }

  function applyRoute(route) {
    if (!map.isStyleLoaded()) {
      pendingRoute = route;
      return;
    }
    const source = map.getSource(ROUTE_SOURCE);
    if (!route.coordinates) {
      if (map.getLayer(ROUTE_LAYER)) map.removeLayer(ROUTE_LAYER);
      if (source) map.removeSource(ROUTE_SOURCE);
      return;
    }
    const data = {type: 'Feature', properties: {}, geometry: {type: 'LineString', coordinates: route.coordinates}};
    if (source) source.setData(data);
    else map.addSource(ROUTE_SOURCE, {type: 'geojson', data});
    const paint = {'line-color': route.color, 'line-width': route.width, 'line-opacity': route.opacity, 'line-gap-width': route.gapWidth};
    if (!map.getLayer(ROUTE_LAYER)) {
      map.addLayer({id: ROUTE_LAYER, type: 'line', source: ROUTE_SOURCE, layout: {'line-cap': 'round', 'line-join': 'round'}, paint});
    } else {
      for (const [k, v] of Object.entries(paint)) map.setPaintProperty(ROUTE_LAYER, k, v);
    }
  }

  // A marker's slide: from where it was drawn to a point over a duration, one position per frame of
  // the page. The application sends one command per slide, never one per frame.
  let slideFrame = 0;

  function drawnAt(marker) {
    const p = marker.getLngLat();
    return [p.lng, p.lat];
  }

  function slidesTo(marker, m) {
    const s = marker.brivelSlide;
    return !!s && s.to[0] === m.lng && s.to[1] === m.lat;
  }

  function stepSlides(now) {
    slideFrame = 0;
    let more = false;
    for (const marker of markers) {
      const s = marker.brivelSlide;
      if (!s) continue;
      // A frame begun before the command came is drawn where the slide starts.
      const t = Math.min(1, Math.max(0, (now - s.start) / s.duration));
      marker.setLngLat([s.from[0] + (s.to[0] - s.from[0]) * t, s.from[1] + (s.to[1] - s.from[1]) * t]);
      if (t < 1) more = true;
      else marker.brivelSlide = null;
    }
    if (more) slideFrame = requestAnimationFrame(stepSlides);
  }

  function slideMarker(m) {
    const marker = markers[m.index];
    if (!marker) return;
    if (!(m.duration > 0)) {
      marker.brivelSlide = null;
      marker.setLngLat([m.lng, m.lat]);
      return;
    }
    marker.brivelSlide = {from: drawnAt(marker), to: [m.lng, m.lat], start: performance.now(), duration: m.duration};
    if (!slideFrame) slideFrame = requestAnimationFrame(stepSlides);
  }

  function applyMarkers(list) {
    // The same pictures again: only the positions move, so nothing is rebuilt or decoded; a
    // marker already sliding to its new point keeps sliding.
    if (list.length === markers.length && list.every((m, i) => markers[i].brivelImage === m.image && markers[i].brivelAnchor === m.anchor)) {
      list.forEach((m, i) => {
        if (slidesTo(markers[i], m)) return;
        markers[i].brivelSlide = null;
        markers[i].setLngLat([m.lng, m.lat]);
      });
      return;
    }
    const previous = markers;
    for (const m of previous) m.remove();
    markers = list.map((m, i) => {
      const el = document.createElement('div');
      el.className = 'brivel-marker';
      el.style.width = m.width + 'px';
      el.style.height = m.height + 'px';
      const img = document.createElement('img');
      img.src = m.image;
      el.appendChild(img);
      // A new picture of a marker on its way (a changed look mid-slide) goes on from where it is.
      const old = previous[i];
      const carried = old && slidesTo(old, m) ? old.brivelSlide : null;
      const marker = new maplibregl.Marker({element: el, anchor: m.anchor}).setLngLat(carried ? drawnAt(old) : [m.lng, m.lat]).addTo(map);
      marker.brivelImage = m.image;
      marker.brivelAnchor = m.anchor;
      marker.brivelSlide = carried;
      return marker;
    });
    if (markers.some((m) => m.brivelSlide) && !slideFrame) slideFrame = requestAnimationFrame(stepSlides);
  }

  // Resolves when the camera comes to rest after a move started by the application.
  function whenMoved(id) {
    map.once('moveend', () => post({type: 'moveDone', id, camera: camera()}));
  }

  function createMap(init) {
    const protocol = new pmtiles.Protocol();
    maplibregl.addProtocol('pmtiles', protocol.tile);
    map = new maplibregl.Map({
      container: 'map',
      style: init.style,
      center: init.center,
      zoom: init.zoom,
      bearing: 0,
      pitch: 0,
      minZoom: init.minZoom,
      maxZoom: init.maxZoom,
      minPitch: init.minPitch,
      maxPitch: init.maxPitch,
      maxBounds: init.maxBounds,
      attributionControl: false,
      fadeDuration: 0,
    });
    setGestures(init.gestures);
    map.on('move', () => post({type: 'move', camera: camera()}));
    map.on('moveend', () => post({type: 'idle', camera: camera()}));
    map.on('error', (e) => post({type: 'error', message: String((e && e.error && e.error.message) || e)}));
    map.on('load', () => {
      if (pendingRoute) applyRoute(pendingRoute);
      pendingRoute = null;
      post({type: 'created', camera: camera()});
    });
  }

  const handlers = {
    init: createMap,
    gestures: (m) => setGestures(m.gestures),
    camera: (m) => {
      const options = {};
      if (m.center) options.center = m.center;
      if (m.zoom !== undefined && m.zoom !== null) options.zoom = m.zoom;
      if (m.id !== undefined) whenMoved(m.id);
      if (m.animate) map.easeTo(Object.assign(options, {duration: m.duration ?? 500}));
      else map.jumpTo(options);
    },
    fitBounds: (m) => {
      if (m.id !== undefined) whenMoved(m.id);
      map.fitBounds(m.bounds, {padding: m.padding, duration: m.duration ?? 500, maxZoom: m.maxZoom});
    },
    markers: (m) => applyMarkers(m.markers),
    slideMarker,
    route: applyRoute,
    queryCamera: (m) => post({type: 'camera', id: m.id, camera: camera()}),
  };

  function receive(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch (e) {
      post({type: 'error', message: 'unreadable command'});
      return;
    }
    const handler = handlers[message.type];
    if (!handler) return;
    if (!map && message.type !== 'init') return;
    try {
      handler(message);
    } catch (e) {
      // A map that could not be made (no WebGL, a broken style) is a failure, not a passing error.
      post({type: message.type === 'init' ? 'failed' : 'error', message: String(e && e.message || e)});
    }
  }

  window.addEventListener('load', () => {
    new QWebChannel(qt.webChannelTransport, (channel) => {
      bridge = channel.objects.bridge;
      bridge.message.connect(receive);
      post({type: 'ready', webgl: !!document.createElement('canvas').getContext('webgl2') ||
                                 !!document.createElement('canvas').getContext('webgl')});
    });
  });
})();
