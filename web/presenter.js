// The presenter: each frame the 160x120 screen canvas is turned into the colours the viewer
// sees, colour x alpha over black as the native presenter's alpha blending shows it (rounded
// here, in whole numbers: WebKit's shader arithmetic rounded some of those products down),
// uploaded into a texture of the same size (Pixel bytes R, G, B, A map one to one onto
// RGBA / UNSIGNED_BYTE texels, row 0 at the top) and magnified by WebGL with nearest
// filtering into a drawing buffer the picture's size on screen.
export const CANVAS_WIDTH = 160;
export const CANVAS_HEIGHT = 120;

// PRODUCT[(c << 8) | a] = round(c x a / 255) = floor((c x a + 127) / 255): a channel c at alpha
// a as seen over black.
const PRODUCT = (() => {
  const table = new Uint8Array(65536);
  for (let c = 0; c < 256; ++c) {
    for (let a = 0; a < 256; ++a) table[(c << 8) | a] = Math.floor((c * a + 127) / 255);
  }
  return table;
})();

// Writes into `out` the canvas `pixels` as the viewer sees them: each channel times alpha,
// rounded, alpha 255.
function viewerColours(pixels, out) {
  for (let i = 0; i < out.length; i += 4) {
    const a = pixels[i + 3];
    out[i] = PRODUCT[(pixels[i] << 8) | a];
    out[i + 1] = PRODUCT[(pixels[i + 1] << 8) | a];
    out[i + 2] = PRODUCT[(pixels[i + 2] << 8) | a];
    out[i + 3] = 255;
  }
}

// Returns { show(pixels), resize(width, height) } for a Uint8Array of 76,800 canvas bytes and
// the picture's size in device pixels, or null without WebGL. The drawing buffer is the
// picture's size on screen, so the browser shows it pixel for pixel whatever it does with
// image-rendering (WebKit smooths a WebGL canvas it magnifies); WebGL magnifies the texture.
export function createPresenter(canvas) {
  canvas.width = CANVAS_WIDTH;
  canvas.height = CANVAS_HEIGHT;
  const gl = canvas.getContext('webgl', {
    alpha: false, antialias: false, depth: false, stencil: false, premultipliedAlpha: false,
  });
  if (!gl) return null;

  const vertexSource = `
    attribute vec2 corner;
    void main() {
      gl_Position = vec4(corner, 0.0, 1.0);
    }`;
  // Each screen pixel shows the canvas pixel its centre lies in, sampled at that texel's
  // centre: at a whole factor k that is pixel (x / k, y / k) exactly; otherwise blocks differ
  // by one screen pixel in size at most, never in colour.
  const fragmentSource = `
    #ifdef GL_FRAGMENT_PRECISION_HIGH
    precision highp float;
    #else
    precision mediump float;
    #endif
    uniform sampler2D picture;
    uniform vec2 size;  // the drawing buffer in pixels
    const vec2 texels = vec2(${CANVAS_WIDTH}.0, ${CANVAS_HEIGHT}.0);
    void main() {
      vec2 at = floor(vec2(gl_FragCoord.x, size.y - gl_FragCoord.y) * texels / size);
      gl_FragColor = vec4(texture2D(picture, (at + 0.5) / texels).rgb, 1.0);
    }`;
  const compile = (type, source) => {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    return shader;
  };
  const program = gl.createProgram();
  gl.attachShader(program, compile(gl.VERTEX_SHADER, vertexSource));
  gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragmentSource));
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
  gl.useProgram(program);
  const size = gl.getUniformLocation(program, 'size');

  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  const corner = gl.getAttribLocation(program, 'corner');
  gl.enableVertexAttribArray(corner);
  gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);

  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, CANVAS_WIDTH, CANVAS_HEIGHT, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);

  const draw = () => {
    gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
    gl.uniform2f(size, gl.drawingBufferWidth, gl.drawingBufferHeight);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  };
  const seen = new Uint8Array(CANVAS_WIDTH * CANVAS_HEIGHT * 4);
  return {
    show(pixels) {
      viewerColours(pixels, seen);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, CANVAS_WIDTH, CANVAS_HEIGHT, gl.RGBA, gl.UNSIGNED_BYTE, seen);
      draw();
    },
    // A new size clears the drawing buffer: the last picture is drawn again at once.
    resize(width, height) {
      if (canvas.width === width && canvas.height === height) return;
      canvas.width = width;
      canvas.height = height;
      draw();
    },
  };
}

// The picture's rectangle in device pixels for a viewport of width x height device pixels:
// the largest whole multiple of 160x120 that fits, centred. Where that would leave more than
// a fifth of the limiting side empty (small screens), the picture fills that side instead;
// the browser's nearest-neighbour scaling then makes blocks that differ by one pixel at most.
export function fitPicture(width, height) {
  const scale = Math.floor(Math.min(width / CANVAS_WIDTH, height / CANVAS_HEIGHT));
  let shownWidth = CANVAS_WIDTH * scale;
  let shownHeight = CANVAS_HEIGHT * scale;
  if (width * CANVAS_HEIGHT <= height * CANVAS_WIDTH) {
    if ((width - shownWidth) * 5 > width) {
      shownWidth = width;
      shownHeight = Math.floor(width * CANVAS_HEIGHT / CANVAS_WIDTH);
    }
  } else if ((height - shownHeight) * 5 > height) {
    shownHeight = height;
    shownWidth = Math.floor(height * CANVAS_WIDTH / CANVAS_HEIGHT);
  }
  shownWidth = Math.max(1, shownWidth);
  shownHeight = Math.max(1, shownHeight);
  return {
    left: Math.floor((width - shownWidth) / 2), top: Math.floor((height - shownHeight) / 2),
    width: shownWidth, height: shownHeight,
  };
}

// Sizes and places the canvas by fitPicture in whole device pixels (devicePixelRatio taken
// into account, so blocks stay crisp on dense screens), and again whenever the window's size,
// orientation, full-screen state or pixel density changes. The drawing buffer is the picture's
// size in device pixels; the canvas's CSS box is that many CSS pixels at the top left, scaled
// by 1 / devicePixelRatio and moved by a transform, so that one buffer pixel covers one device
// pixel: a box sized in CSS pixels cannot land on every device pixel (layout counts in 1/64
// CSS pixels, and 25 device pixels at a ratio of 3 are not a whole number of those), a
// transform can.
export function keepScreenFitted(canvas, presenter) {
  let density = null;
  canvas.style.left = '0';
  canvas.style.top = '0';
  canvas.style.transformOrigin = '0 0';
  const place = () => {
    const ratio = window.devicePixelRatio || 1;
    const view = document.documentElement;  // the layout viewport, whatever a pinch zoom shows
    const shown = fitPicture(Math.floor(view.clientWidth * ratio), Math.floor(view.clientHeight * ratio));
    canvas.style.width = `${shown.width}px`;
    canvas.style.height = `${shown.height}px`;
    canvas.style.transform = ratio === 1 ? `translate(${shown.left}px, ${shown.top}px)`
      : `matrix(${1 / ratio}, 0, 0, ${1 / ratio}, ${shown.left / ratio}, ${shown.top / ratio})`;
    presenter.resize(shown.width, shown.height);
    // A change of density alone (another monitor, zoom) fires no resize everywhere.
    if (density) density.removeEventListener('change', place);
    density = window.matchMedia(`(resolution: ${ratio}dppx)`);
    density.addEventListener('change', place);
  };
  place();
  window.addEventListener('resize', place);
  window.addEventListener('orientationchange', place);
  document.addEventListener('fullscreenchange', place);
}
